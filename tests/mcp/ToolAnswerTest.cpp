// A tool's answer written straight into its response is byte for byte the
// reply the JSON writer makes of the same object, whatever the text holds.

#include "mcp/HTTPResponse.h"
#include "mcp/ToolAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The reply built as an object and serialised whole.
QByteArray writersReply(const QJsonValue& id, const QJsonObject& result) {
    const QString text = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    const QJsonObject content{{"type", "text"}, {"text", text}};
    return HTTPResponse::json(
        200, {{"jsonrpc", "2.0"}, {"id", id}, {"result", QJsonObject{{"content", QJsonArray{content}}}}});
}

TEST(ToolAnswerTest, IsTheReplyTheJsonWriterMakes) {
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    const QString loneSurrogates = QString(QChar(0xD800)) + "a" + QChar(0xDC00);
    struct Case {
        const char* name;
        QJsonValue id;
        QJsonObject result;
    };
    const Case cases[] = {
        {"plain text", 1, {{"text", "hello"}}},
        {"quotes and backslashes", 2, {{"text", R"(say "hi" \ C:\path\n)"}}},
        {"every control character and DEL", 3, {{"text", controls + QChar(0x7f)}}},
        {"letters beyond ASCII, an emoji, line separators", 4,
         {{"text", QStringLiteral("é 中 \U0001F600 \u2028\u2029 \uFEFF")}}},
        {"lone surrogates", 5, {{"text", loneSurrogates}}},
        {"empty text", 6, {{"text", ""}}},
        {"nested values", "id \"quoted\"",
         {{"files", QJsonArray{QJsonObject{{"id", "F1"}, {"tags", QJsonArray{"a\tb", 1.5, true}}}}},
          {"count", 2},
          {"none", QJsonValue::Null}}},
        {"null id", QJsonValue::Null, {{"text", "x"}}},
        {"fractional id", 1.25, {{"text", "x"}}},
        {"large id", 9007199254740993.0, {{"text", "x"}}},
        {"object id", QJsonObject{{"k", "v"}}, {{"text", "x"}}},
        {"empty result", 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = writersReply(c.id, c.result);
        const QByteArray made = ToolAnswer::response(c.id, c.result);
        EXPECT_EQ(made, expected);
        // And the body reads back to the tool's result.
        const QJsonObject reply =
            QJsonDocument::fromJson(made.sliced(made.indexOf("\r\n\r\n") + 4)).object();
        const QString text = reply["result"]["content"][0]["text"].toString();
        if (c.name != std::string("lone surrogates")) {
            EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), c.result);
        }
    }
}

// A note of megabytes with escapes spread through it.
TEST(ToolAnswerTest, ALargeNoteIsTheSameReply) {
    QString note;
    for (int i = 0; i < 100'000; ++i)
        note += QStringLiteral("line %1 \"quoted\" \\ tab\there é\n").arg(i);
    const QJsonObject result{{"text", note}};
    EXPECT_EQ(ToolAnswer::response(42, result), writersReply(42, result));
}

} // namespace
