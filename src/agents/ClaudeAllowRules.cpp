/*
 * Reads the allow rules from JSON settings files, picks those that leave a tool unrestricted and
 * sums up their tool names in one sentence for the user. permissionNote() filters through broad()
 * itself, so it takes the plain result of home(). Nothing is cached: each read() opens the file
 * again.
 */
#include "ClaudeAllowRules.h"

#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace vantle {

namespace {

// The tools named in the note by name; any other counts as "other".
const QSet<QString>& namedTools() {
    static const QSet<QString> tools{QStringLiteral("Bash"),     QStringLiteral("Write"),
                                     QStringLiteral("Edit"),     QStringLiteral("NotebookEdit"),
                                     QStringLiteral("WebFetch"), QStringLiteral("WebSearch"),
                                     QStringLiteral("Task")};
    return tools;
}

} // namespace

QStringList ClaudeAllowRules::read(const QString& fileName, const QString& folder) {
    QFile file(folder + QStringLiteral("/.claude/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {};
    const QJsonValue permissions = document.object().value(QStringLiteral("permissions"));
    if (!permissions.isObject())
        return {};
    const QJsonValue allow = permissions.toObject().value(QStringLiteral("allow"));
    if (!allow.isArray())
        return {};
    QStringList rules;
    for (const QJsonValue& rule : allow.toArray()) {
        // One entry that is not a string voids the whole list, the rules already gathered
        // included: ["Bash", 3] gives an empty list, not "Bash".
        if (!rule.isString())
            return {};
        rules.append(rule.toString());
    }
    return rules;
}

QStringList ClaudeAllowRules::home() {
    const QString home = QDir::homePath();
    // The two lists are joined as they are, so a rule present in both files appears twice here;
    // permissionNote() folds such repeats.
    return read(QStringLiteral("settings.json"), home) + read(QStringLiteral("settings.local.json"), home);
}

QStringList ClaudeAllowRules::broad(const QStringList& rules) {
    QStringList result;
    for (const QString& rule : rules) {
        const QString form = text::trimmedSpacesAndTabs(rule);
        const qsizetype open = form.indexOf(QLatin1Char('('));
        bool isBroad = false;
        // Without a parenthesis the rule is a bare tool name, which restricts nothing; a blank
        // rule names no tool and does not count.
        if (open < 0) {
            isBroad = !form.isEmpty();
        } else {
            // The argument pattern: what follows "(", less its last character.
            const QString after = form.mid(open + 1);
            // "Bash(*)" leaves "*)" after the parenthesis and so the pattern "*", which is broad;
            // "Bash(git *)" leaves "git *", which is not.
            const QString pattern = after.left(after.size() - 1);
            isBroad = pattern == QLatin1String("*") || pattern == QLatin1String("*:*");
        }
        if (isBroad)
            result.append(rule);
    }
    return result;
}

std::optional<QString> ClaudeAllowRules::permissionNote(const QStringList& rules) {
    // A set, so that "Bash" and "Bash(*)" count as one tool.
    QSet<QString> unique;
    for (const QString& rule : broad(rules)) {
        // Named the way broad() read it: " Bash(*)" is Bash.
        const QString form = text::trimmedSpacesAndTabs(rule);
        const qsizetype open = form.indexOf(QLatin1Char('('));
        unique.insert(open < 0 ? form : form.left(open));
    }
    if (unique.isEmpty())
        return std::nullopt;

    QStringList named;
    for (const QString& name : unique) {
        if (namedTools().contains(name))
            named.append(name);
    }
    // QSet iterates in no fixed order; sorting makes the same rules give the same sentence each
    // time.
    std::sort(named.begin(), named.end());
    // Bash, Edit and Read give two named tools and one other, hence "Bash, Edit and 1 other tool".
    const qsizetype others = unique.size() - named.size();

    QString list;
    if (!named.isEmpty() && others > 0) {
        list = named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(others) +
               QStringLiteral(" other tool") + (others == 1 ? QString() : QStringLiteral("s"));
    } else if (!named.isEmpty()) {
        list = named.join(QStringLiteral(", "));
    } else {
        // With no named tool to contrast with, the word "other" is dropped: two unlisted tools
        // read "2 tools".
        list = QString::number(others) + QStringLiteral(" tool") +
               (others == 1 ? QString() : QStringLiteral("s"));
    }
    return QStringLiteral("Your Claude Code settings let ") + list +
           QStringLiteral(" run without asking. Edit ~/.claude/settings.json to tighten it.");
}

} // namespace vantle
