#include "support/TaskProbe.h"
#include "support/HttpTestServer.h"
#include "account/APIClient.h"
#include "account/AnonymousShareService.h"
#include "account/HttpClientError.h"
#include "db/SqlError.h"
#include "model/DatabaseManager.h"
#include "model/DecodeError.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace vantle {
void PrintTo(const ShareError& error, std::ostream* os) {
    *os << error.description().toStdString();
}
} // namespace vantle

using namespace vantle;
using test::HttpTestServer;

namespace {
const QString kFolder = QStringLiteral("/home/u/notes");
const QString kFile = QStringLiteral("plans/launch.md");

QByteArray shareReply(const QByteArray& shareToken, const QByteArray& manageToken) {
    return HttpTestServer::reply(200, R"({"shareToken":")" + shareToken + R"(","manageToken":")" +
                                          manageToken + R"(","url":"https://x.test/n/)" + shareToken +
                                          R"("})");
}

// A share call: its method on "/api/anon-share", JSON, no authorisation.
void expectShareRequest(const HttpTestServer::Request& request, const QByteArray& method,
                        const QJsonObject& body) {
    EXPECT_EQ(request.method, method);
    EXPECT_EQ(request.target, "/api/anon-share");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_EQ(test::jsonObject(request.body), body);
}

// Runs `task` to its end and returns what it threw (null when nothing).
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
        test::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename E> std::optional<E> as(std::exception_ptr failure) {
    if (!failure) {
        ADD_FAILURE() << "no error";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
    }
    return std::nullopt;
}

// The share service on an in-memory board database and a loopback stand-in
// for the hosted service, whose answers the test sets.
class ShareServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSourceForTesting([this] { return now; });
    }
    void TearDown() override { Clock::setSourceForTesting({}); }

    std::shared_ptr<APIClient> client(APIClient::HttpClient transport = APIClient::defaultTransport()) {
        return std::make_shared<APIClient>(server.baseUrl(), std::move(transport));
    }
    AnonymousShareService makeService(std::shared_ptr<APIClient> api) {
        return AnonymousShareService(std::move(api), db, server.baseUrl());
    }

    std::optional<FileShare> storedRow() const { return db->fetchFileShare(kFolder, kFile); }
    void storeRow(const QString& manageToken = QStringLiteral("man-0")) {
        db->upsertFileShare(FileShare{kFolder, kFile, QStringLiteral("tok-0"), manageToken, 500, 600});
    }
    // Makes every insert into `table` fail inside SQLite.
    void failInserts(const QString& table) {
        db->dbQueue().write([&](db::Connection& conn) {
            conn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                             .arg(table));
        });
    }

    double now = 1000.75;
    std::function<QByteArray(const HttpTestServer::Request&)> answer = [](const HttpTestServer::Request&) {
        return shareReply("tok-1", "man-1");
    };
    HttpTestServer server{[this](const HttpTestServer::Request& request) { return answer(request); }};
    std::shared_ptr<DatabaseManager> db = std::make_shared<DatabaseManager>(true);
};
} // namespace

TEST_F(ShareServiceFixture, FirstPublicationCreatesThePageAndStoresItsRow) {
    AnonymousShareService service = makeService(client());
    const QString content = QStringLiteral("# Launch\nsee a/b, \"quoted\" é");

    const ShareResult result = test::await(service.share(content, kFolder, kFile));

    ASSERT_EQ(server.requests().size(), 1);
    expectShareRequest(server.requests().front(), "POST", {{"content", content}});

    EXPECT_TRUE(result.isNew);
    EXPECT_EQ(result.share, (FileShare{kFolder, kFile, "tok-1", "man-1", now, now}));
    // Stored in whole seconds, shared and synced at the same moment.
    EXPECT_EQ(storedRow(), (FileShare{kFolder, kFile, "tok-1", "man-1", 1000, 1000}));
    EXPECT_FALSE(service.isPublishing({kFolder, kFile}));
    EXPECT_EQ(service.shareURL(result.share).toString(), server.baseUrl() + "/n/tok-1");
}

TEST_F(ShareServiceFixture, RepublicationUpdatesWithTheStoredManageTokenAndKeepsSharedAt) {
    storeRow();
    answer = [](const HttpTestServer::Request&) { return shareReply("tok-2", "man-2"); };
    AnonymousShareService service = makeService(client());
    now = 2000;

    const ShareResult result = test::await(service.share(QStringLiteral("v2"), kFolder, kFile));

    ASSERT_EQ(server.requests().size(), 1);
    expectShareRequest(server.requests().front(), "POST", {{"content", "v2"}, {"manageToken", "man-0"}});

    EXPECT_FALSE(result.isNew);
    // The reply's tokens replace the old ones, even a new share token.
    const FileShare expected{kFolder, kFile, "tok-2", "man-2", 500, 2000};
    EXPECT_EQ(result.share, expected);
    EXPECT_EQ(storedRow(), expected);
}

TEST_F(ShareServiceFixture, UnshareDeletesThePageThenTheRow) {
    storeRow();
    answer = [](const HttpTestServer::Request&) { return HttpTestServer::reply(204); };
    AnonymousShareService service = makeService(client());

    test::await(service.unshare(kFolder, kFile));

    ASSERT_EQ(server.requests().size(), 1);
    expectShareRequest(server.requests().front(), "DELETE", {{"manageToken", "man-0"}});
    EXPECT_EQ(storedRow(), std::nullopt);
}

TEST_F(ShareServiceFixture, UnshareOfAFileWithoutRowSendsNothing) {
    AnonymousShareService service = makeService(client());
    EXPECT_EQ(as<ShareError>(failureOf(service.unshare(kFolder, kFile))), ShareError::notShared());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ShareServiceFixture, ServiceStatusesBecomeShareErrors) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool hadRow;
        ShareError expected;
        bool rowRemains;
    };
    const Case cases[] = {
        {"401", 401, "nope", true, ShareError::serverError(401, "unauthorized"), true},
        {"404 with a row", 404, "gone", true, ShareError::staleManageToken(), false},
        {"404 to a create", 404, "gone", false, ShareError::staleManageToken(), false},
        {"413", 413, "too big", true, ShareError::tooLarge(), true},
        {"429", 429, "Slow down", false, ShareError::rateLimited(), false},
        {"500 with text", 500, "Internal trouble", true, ShareError::serverError(500, "Internal trouble"),
         true},
        {"503 empty", 503, "", false, ShareError::serverError(503, ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->deleteFileShare(kFolder, kFile);
        if (c.hadRow)
            storeRow();
        answer = [&c](const HttpTestServer::Request&) { return HttpTestServer::reply(c.status, c.body); };
        AnonymousShareService service = makeService(client());

        EXPECT_EQ(as<ShareError>(failureOf(service.share(QStringLiteral("text"), kFolder, kFile))),
                  c.expected);
        EXPECT_EQ(storedRow().has_value(), c.rowRemains);
        if (c.rowRemains) {
            EXPECT_EQ(storedRow()->manageToken, "man-0");
        }
    }
}

TEST_F(ShareServiceFixture, StaleTokenRemovesTheRowSoTheNextPublicationCreatesAgain) {
    storeRow();
    answer = [](const HttpTestServer::Request&) { return HttpTestServer::reply(404, "Not found"); };
    AnonymousShareService service = makeService(client());
    EXPECT_EQ(as<ShareError>(failureOf(service.unshare(kFolder, kFile))), ShareError::staleManageToken());
    EXPECT_EQ(storedRow(), std::nullopt);

    storeRow();
    EXPECT_EQ(as<ShareError>(failureOf(service.share(QStringLiteral("a"), kFolder, kFile))),
              ShareError::staleManageToken());
    EXPECT_EQ(storedRow(), std::nullopt);

    answer = [](const HttpTestServer::Request&) { return shareReply("tok-9", "man-9"); };
    const ShareResult result = test::await(service.share(QStringLiteral("b"), kFolder, kFile));
    EXPECT_TRUE(result.isNew);
    EXPECT_EQ(test::jsonObject(server.requests().last().body), (QJsonObject{{"content", "b"}}));
    EXPECT_EQ(storedRow()->manageToken, "man-9");
}

TEST_F(ShareServiceFixture, FailuresWithoutAnAnswerStayOrBecomeOffline) {
    const auto failingWith = [](std::function<void()> raise) -> APIClient::HttpClient {
        return [raise](HttpRequest) -> QCoro::Task<QByteArray> {
            raise();
            co_return QByteArray();
        };
    };
    storeRow();

    {
        SCOPED_TRACE("no route to the service");
        AnonymousShareService service = makeService(client(failingWith([] {
            throw HttpClientError(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found"));
        })));
        EXPECT_EQ(as<ShareError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile))),
                  ShareError::offline());
        EXPECT_EQ(as<ShareError>(failureOf(service.unshare(kFolder, kFile))), ShareError::offline());
    }
    {
        SCOPED_TRACE("a reply the client cannot read");
        AnonymousShareService service =
            makeService(client(failingWith([] { throw APIError::decodingError(); })));
        EXPECT_EQ(as<ShareError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile))),
                  ShareError::serverError(0, "decoding"));
    }
    {
        SCOPED_TRACE("nothing listens: the network error itself");
        AnonymousShareService service(std::make_shared<APIClient>(HttpTestServer::closedBaseUrl()), db, {});
        const auto error = as<HttpClientError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
    }
    // None of these touched the stored share.
    EXPECT_EQ(storedRow()->manageToken, "man-0");

    {
        SCOPED_TRACE("a create reply without url: the decoder's error, no row");
        db->deleteFileShare(kFolder, kFile);
        answer = [](const HttpTestServer::Request&) {
            return HttpTestServer::reply(200, R"({"shareToken":"t","manageToken":"m"})");
        };
        AnonymousShareService service = makeService(client());
        EXPECT_TRUE(as<DecodeError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile))));
        EXPECT_EQ(storedRow(), std::nullopt);
    }
}

TEST_F(ShareServiceFixture, ConcurrentPublicationsOfOneFileMakeOneRequest) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<ShareError> error;
    };
    const Case cases[] = {
        {"success", shareReply("tok-1", "man-1"), std::nullopt},
        {"failure", HttpTestServer::reply(429, "Slow down"), ShareError::rateLimited()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->deleteFileShare(kFolder, kFile);
        const qsizetype before = server.requests().size();
        answer = [&c](const HttpTestServer::Request&) { return c.reply; };
        AnonymousShareService service = makeService(client());

        QCoro::Task<ShareResult> first = service.share(QStringLiteral("first"), kFolder, kFile);
        EXPECT_TRUE(service.isPublishing({kFolder, kFile}));
        QCoro::Task<ShareResult> second = service.share(QStringLiteral("second"), kFolder, kFile);
        // Another file is published on its own.
        QCoro::Task<ShareResult> other =
            service.share(QStringLiteral("other"), kFolder, QStringLiteral("b.md"));

        const std::exception_ptr firstFailure = failureOf(std::move(first));
        const std::exception_ptr secondFailure = failureOf(std::move(second));
        failureOf(std::move(other));
        EXPECT_EQ(server.requests().size() - before, 2);
        QStringList contents;
        for (qsizetype i = before; i < server.requests().size(); ++i)
            contents << test::jsonObject(server.requests()[i].body).value("content").toString();
        contents.sort();
        EXPECT_EQ(contents, QStringList({"first", "other"}));

        if (c.error) {
            EXPECT_EQ(as<ShareError>(firstFailure), c.error);
            EXPECT_EQ(as<ShareError>(secondFailure), c.error);
        } else {
            ASSERT_FALSE(firstFailure);
            ASSERT_FALSE(secondFailure);
        }
        EXPECT_FALSE(service.isPublishing({kFolder, kFile}));
    }

    // Both callers get the one result; a publication after it ends sends anew.
    db->deleteFileShare(kFolder, kFile);
    answer = [](const HttpTestServer::Request&) { return shareReply("tok-1", "man-1"); };
    AnonymousShareService service = makeService(client());
    QCoro::Task<ShareResult> first = service.share(QStringLiteral("first"), kFolder, kFile);
    QCoro::Task<ShareResult> second = service.share(QStringLiteral("second"), kFolder, kFile);
    const ShareResult firstResult = test::await(std::move(first));
    EXPECT_EQ(test::await(std::move(second)), firstResult);
    EXPECT_TRUE(firstResult.isNew);
    const qsizetype before = server.requests().size();
    EXPECT_FALSE(test::await(service.share(QStringLiteral("third"), kFolder, kFile)).isNew);
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(ShareServiceFixture, CreatedPageWhoseRowCannotBeWrittenIsTakenDownAgain) {
    struct Case {
        const char* name;
        QByteArray deleteReply;
    };
    const Case cases[] = {
        {"withdrawn", HttpTestServer::reply(204)},
        {"withdrawal fails too", HttpTestServer::reply(500, "down")},
    };
    failInserts(QStringLiteral("file_shares"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        answer = [&c](const HttpTestServer::Request& request) {
            return request.method == "DELETE" ? c.deleteReply : shareReply("tok-1", "man-1");
        };
        AnonymousShareService service = makeService(client());

        // The database's own error reaches the caller either way.
        const auto error = as<db::SqlError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile)));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains("disk is full"));
        ASSERT_EQ(server.requests().size(), before + 2);
        expectShareRequest(server.requests()[before], "POST", {{"content", "x"}});
        expectShareRequest(server.requests()[before + 1], "DELETE", {{"manageToken", "man-1"}});
        EXPECT_EQ(storedRow(), std::nullopt);
    }
}

TEST_F(ShareServiceFixture, UpdateWhoseRowCannotBeWrittenKeepsTheOldRow) {
    storeRow();
    db->dbQueue().write([](db::Connection& conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON file_shares "
                                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    });
    AnonymousShareService service = makeService(client());

    EXPECT_TRUE(as<db::SqlError>(failureOf(service.share(QStringLiteral("x"), kFolder, kFile))));
    // The page still exists and the old row still names it: no withdrawal.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().method, "POST");
    EXPECT_EQ(storedRow(), (FileShare{kFolder, kFile, "tok-0", "man-0", 500, 600}));
}

TEST(ShareServiceLinks, PublicLinkIsTheBaseAddressNAndTheToken) {
    const auto db = std::make_shared<DatabaseManager>(true);
    const auto api = std::make_shared<APIClient>(QStringLiteral("https://svc.test"));
    const FileShare share{"/f", "a.md", "Ab-9_x", "m", 0, 0};
    EXPECT_EQ(AnonymousShareService(api, db, QStringLiteral("https://svc.test")).shareURL(share).toString(),
              "https://svc.test/n/Ab-9_x");
    EXPECT_TRUE(AnonymousShareService(api, db, QString()).shareURL(share).isEmpty());
}
