/*
 * Compares two widget trees by what in them hangs on the appearance, and reports the mismatches as
 * readable lines. Each widget is turned into an ordered list of text facts, and the lists of a
 * pair are compared position by position. The walk starts at the two roots and goes down both
 * trees in step, pairing children by their index, so it expects both to be built in the same
 * order. All findings go into one list handed down the recursion; an empty result means that no
 * compared fact differed.
 */
#pragma once

#include "support/TestUtil.h"
#include "ui/components/Appearance.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace vantle::test {

// What a widget shows that hangs on the appearance: the colours of its
// palette's roles, its font, its style sheet, the picture of a label and the
// icon of a button, and the fonts and colours of a text view's text.
inline QStringList appearanceFacts(QWidget* widget) {
    QStringList facts;
    static const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::WindowText, "WindowText"},
        {QPalette::Text, "Text"},
        {QPalette::Window, "Window"},
        {QPalette::Base, "Base"},
        {QPalette::Button, "Button"},
        {QPalette::ButtonText, "ButtonText"},
        {QPalette::PlaceholderText, "Placeholder"},
        {QPalette::Highlight, "Highlight"},
        {QPalette::HighlightedText, "HighlightedText"},
        {QPalette::Link, "Link"}};
    const QPalette palette = widget->palette();
    // Only the Active colour group is read. HexArgb keeps the alpha, so two colours that differ in
    // transparency alone still give different lines.
    for (const auto& [role, name] : roles)
        facts << QStringLiteral("palette %1 %2")
                     .arg(QLatin1String(name), palette.color(QPalette::Active, role).name(QColor::HexArgb));
    facts << QStringLiteral("font ") + widget->font().toString();
    if (!widget->styleSheet().isEmpty())
        facts << QStringLiteral("style sheet ") + widget->styleSheet();
    // Converting to one pixel format first makes equal pictures hash alike however they were
    // stored. ARGB32 takes four bytes a pixel, so the rows carry no padding bytes that could
    // disturb the hash.
    const auto imageHash = [](const QImage& image) {
        if (image.isNull())
            return QStringLiteral("none");
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayView(argb.constBits(), argb.sizeInBytes()),
                                     QCryptographicHash::Md5)
                .toHex());
    };
    if (auto* label = qobject_cast<QLabel*>(widget))
        facts << QStringLiteral("picture ") + imageHash(label->pixmap().toImage());
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->icon().isNull())
        facts << QStringLiteral("icon ") + imageHash(button->icon().pixmap(button->iconSize()).toImage());
    QTextDocument* document = nullptr;
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        document = edit->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        document = rich->document();
    if (document) {
        facts << QStringLiteral("text font ") + document->defaultFont().toString();
        int blocks = 0;
        // Stops after 60 blocks (numbers 0 to 59), which bounds the work on a long text;
        // differences further down are not reported.
        for (QTextBlock block = document->begin(); block.isValid() && blocks < 60;
             block = block.next(), ++blocks) {
            const QTextCharFormat plain = block.charFormat();
            // resolve() fills in what the block's format leaves unset from the document's default
            // font, so a change of that default shows here too.
            facts << QStringLiteral("block %1 font %2 colour %3")
                         .arg(blocks)
                         .arg(plain.font().resolve(document->defaultFont()).toString(),
                              plain.foreground().color().name(QColor::HexArgb));
            if (!block.layout())
                continue;
            // Formats laid over the text by the layout, as a syntax highlighter does, are not part
            // of the block's own format and have to be read separately.
            for (const QTextLayout::FormatRange& range : block.layout()->formats())
                facts << QStringLiteral("block %1 at %2 font %3 colour %4 back %5")
                             .arg(blocks)
                             .arg(range.start)
                             .arg(range.format.font().resolve(document->defaultFont()).toString(),
                                  range.format.foreground().color().name(QColor::HexArgb),
                                  range.format.background().color().name(QColor::HexArgb));
        }
    }
    return facts;
}

namespace detail {
// The first of object name, accessible name and the first 30 characters of the text that is not
// empty becomes the tag. The index tells like-named siblings apart: a third child showing "Light"
// gives QLabel "Light"[2].
inline QString widgetName(QWidget* widget, int index) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    QString tag = widget->objectName();
    if (tag.isEmpty())
        tag = widget->accessibleName();
    if (tag.isEmpty()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            tag = label->text().left(30);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            tag = button->text().left(30);
    }
    if (!tag.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(tag);
    return name + QStringLiteral("[%1]").arg(index);
}

// Child windows such as dialogs are left out, hidden children are kept. The order is that of
// children(), which raise() and lower() change, and the pairing by index depends on it.
inline QList<QWidget*> childWidgets(QWidget* widget) {
    QList<QWidget*> children;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            children << w;
    return children;
}

inline void collectDifferences(QWidget* switched, QWidget* fresh, const QString& path, QStringList& out) {
    const QStringList a = appearanceFacts(switched);
    const QStringList b = appearanceFacts(fresh);
    // The shorter list is filled up with "-". A plain label has 12 facts; with a style sheet on
    // one side only, that line meets the other's picture line and the picture meets "-", giving
    // two differences.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString left = i < a.size() ? a[i] : QStringLiteral("-");
        const QString right = i < b.size() ? b[i] : QStringLiteral("-");
        if (left != right)
            out << QStringLiteral("%1: switched has \"%2\", started has \"%3\"").arg(path, left, right);
    }
    const QList<QWidget*> one = childWidgets(switched);
    const QList<QWidget*> other = childWidgets(fresh);
    if (one.size() != other.size())
        out << QStringLiteral("%1: %2 children switched, %3 started")
                   .arg(path)
                   .arg(one.size())
                   .arg(other.size());
    // After a differing count the common part is still compared: 3 children against 4 pairs
    // indexes 0 to 2.
    for (qsizetype i = 0; i < std::min(one.size(), other.size()); ++i) {
        if (one[i]->metaObject() != other[i]->metaObject()) {
            out << QStringLiteral("%1: child %2 is %3 switched, %4 started")
                       .arg(path)
                       .arg(i)
                       .arg(QLatin1String(one[i]->metaObject()->className()),
                            QLatin1String(other[i]->metaObject()->className()));
            // Widgets of different classes yield different kinds of facts, so their subtrees are
            // not compared.
            continue;
        }
        collectDifferences(one[i], other[i], path + u'/' + widgetName(one[i], int(i)), out);
    }
}
} // namespace detail

// Every way `switched` (made in the other appearance, then switched) looks
// different from `fresh` (the same screen made in the appearance now in
// force), one line each, naming the widget by its path.
inline QStringList appearanceDifferences(QWidget* switched, QWidget* fresh) {
    QStringList out;
    detail::collectDifferences(switched, fresh, detail::widgetName(switched, 0), out);
    return out;
}

} // namespace vantle::test
