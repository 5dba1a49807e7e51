#pragma once

// A tool handler over a real board database (in memory, with the four
// columns of a new board) and a folder registry of its own.

#include "mcp/MCPToolHandler.h"

#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

class ToolFixture : public ::testing::Test {
protected:
    ToolFixture()
        : defaults(AppPaths::configDir() + "/tool-test-defaults.json"), folders(defaults),
          handler(&db, &folders) {}

    QJsonObject call(const QString& name, const QJsonObject& arguments = {}) {
        return handler.callTool(name, arguments);
    }

    // The description of the error the call throws; "<no error>" when it
    // succeeds.
    QString callError(const QString& name, const QJsonObject& arguments = {}) {
        try {
            handler.callTool(name, arguments);
        } catch (const Error& error) {
            return error.description();
        }
        return QStringLiteral("<no error>");
    }

    QString columnId(const QString& title) {
        for (const Column& column : db.fetchColumns())
            if (column.title == title)
                return column.id;
        ADD_FAILURE() << "no column " << title.toStdString();
        return {};
    }

    // A card at the bottom of the column, written as the board writes it.
    Card addCard(const QString& title, const QString& column, bool done = false) {
        Card card;
        card.id = "C" + QString::number(++cardCounter).rightJustified(3, u'0');
        card.columnId = columnId(column);
        card.title = title;
        card.position = db.countCards(card.columnId);
        card.isDone = done;
        card.createdAt = 1000 + cardCounter;
        db.insertCard(card);
        return card;
    }

    qint64 count(const QString& sql, const db::Params& params = {}) {
        return db.dbQueue().read([&](db::Connection& conn) {
            const db::SqlValue value = conn.scalar(sql, params);
            const auto* number = std::get_if<qint64>(&value.storage());
            return number ? *number : qint64(-1);
        });
    }

    // Row counts of every board table, to show that a call wrote nothing.
    QMap<QString, qint64> tableCounts() {
        QMap<QString, qint64> counts;
        for (const char* table : {"cards", "columns", "tags", "card_tags", "card_events", "file_index",
                                  "file_tags", "card_files", "sync_queue"})
            counts.insert(table, count(QStringLiteral("SELECT COUNT(*) FROM ") + table));
        return counts;
    }

    // A file's bytes, its folders made as needed.
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The names of the file's tags in the index.
    QStringList fileTagNames(const QString& id) {
        QStringList names;
        for (const Tag& tag : db.fetchTags(id))
            names << tag.name;
        return names;
    }

    static QString compact(const QJsonValue& value) {
        if (value.isObject())
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        if (value.isArray())
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return value.toVariant().toString();
    }

    DatabaseManager db{true};
    Defaults defaults;
    FolderManager folders;
    MCPToolHandler handler;
    int cardCounter = 0;
};

} // namespace vantle::test
