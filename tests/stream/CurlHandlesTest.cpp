// Real libcurl transfers, set up by applyCurlOptions, against the scripted
// server on 127.0.0.1: what arrives through the write callback, what the
// server was sent, and how transfers end.
#include "CurlHandles.h"
#include "ContentSniff.h"
#include "HoldBuffer.h"
#include "IcyDeinterleaver.h"
#include "IcyTags.h"
#include "PlayListItem.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Reply = TestHttpServer::Reply;

namespace {

struct Transfer
{
    CURLcode code = CURLE_OK;
    QByteArray bytes; // everything the write callback got, header included
    int blocks = 0;
    QStringList log;
    std::chrono::milliseconds elapsed{0};
};

// The stream's write path: every block goes through the de-interleaver into
// a hold buffer, exactly as the engine's write callback does.
struct StreamSink
{
    HoldBuffer buf;
    IcyDeinterleaver icy;
    Transfer *t = nullptr;
    StreamSink() { buf.resize(1 << 20); }
};

size_t collect(char *p, size_t size, size_t n, void *userData)
{
    auto *sink = static_cast<StreamSink *>(userData);
    sink->t->bytes.append(p, qsizetype(size * n));
    ++sink->t->blocks;
    return sink->icy.append(sink->buf, p, size * n) ? size * n : 0;
}

class CurlTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(headers.append("Icy-MetaData: 1"));
    }

    CurlTransferOptions streamOptions(const QString &url)
    {
        CurlTransferOptions o;
        o.url = url;
        o.connectTimeout = 5;
        o.isStream = true;
        o.writeFunction = &collect;
        o.writeData = &sink;
        o.headers = headers.get();
        return o;
    }

    // Runs one transfer on a multi handle, as the read thread does, with a
    // deadline so that a fault fails the test instead of hanging it.
    Transfer run(const CurlTransferOptions &o)
    {
        Transfer t;
        sink.t = &t;
        CurlMulti multi;
        CurlEasy easy;
        EXPECT_EQ(applyCurlOptions(easy.get(), o, [&t](const QString &l) { t.log.append(l); }),
                  CURLE_OK);
        curl::multi_add_handle(multi.get(), easy.get());
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + 20s;
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            int running = 0;
            curl::multi_perform(multi.get(), &running);
            int left = 0;
            while (CURLMsg *msg = curl::multi_info_read(multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy.get()) {
                    t.code = msg->data.result;
                    done = true;
                }
            }
            if (!done)
                curl::multi_poll(multi.get(), 50);
        }
        EXPECT_TRUE(done) << "transfer did not finish";
        t.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        curl::multi_remove_handle(multi.get(), easy.get());
        return t;
    }

    // After the transfer: the engine's sniff and strip on the hold buffer.
    SniffResult sniffAndStrip()
    {
        const SniffResult r =
            sniffContent(QByteArrayView(sink.buf.data(), qsizetype(sink.buf.fill())));
        if (r.stripLength > 0)
            sink.icy.stripHeader(sink.buf, r.stripLength, r.metaint);
        return r;
    }

    QByteArray audio() const { return QByteArray(sink.buf.data(), qsizetype(sink.buf.fill())); }

    QStringList queuedTexts() const
    {
        QStringList texts;
        for (const auto &mark : sink.icy.queue())
            texts.append(QString::fromLatin1(mark.text));
        return texts;
    }

    TestHttpServer server;
    CurlSlist headers;
    StreamSink sink;
};

const QByteArray kAudio = testNoise(100000, 9);
const std::map<int, QByteArray> kTexts = {{0, "StreamTitle='First';"},
                                          {5, "StreamTitle='O'Brien; Second';"}};

} // namespace

TEST_F(CurlTransfer, HttpReplyHeaderReachesTheWritePathAheadOfTheBody)
{
    server.setRoute("/live", Reply::make("HTTP/1.0 200 OK",
                                         {{"Content-Type", "audio/mpeg"},
                                          {"icy-name", "Radio X"},
                                          {"icy-metaint", "8192"}},
                                         icyInterleave(kAudio, 8192, kTexts)));
    const Transfer t = run(streamOptions(server.url("/live")));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_TRUE(t.bytes.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(t.log, QStringList{"addCurlHandle(): URL='" + server.url("/live") + "'"});

    const SniffResult r = sniffAndStrip();
    EXPECT_EQ(r.code, ContentIcy);
    EXPECT_EQ(r.metaint, 8192);
    EXPECT_TRUE(audio() == kAudio);
    EXPECT_EQ(queuedTexts(),
              (QStringList{"StreamTitle='First';", "StreamTitle='O'Brien; Second';"}));

    PlayListItem item(server.url("/live"), "", "", "", "", "");
    item.icyHeader = r.header;
    QStringList lines;
    parseIcyTags(item, [&lines](const QString &l) { lines.append(l); });
    EXPECT_EQ(item.title, QString(" Radio X"));
    EXPECT_TRUE(lines.contains("ICY-METAINT: 8192"));

    const QList<TestHttpServer::Request> sent = server.requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].requestLine, QByteArray("GET /live HTTP/1.1"));
    EXPECT_EQ(sent[0].header("Icy-MetaData"), QByteArray("1"));
    EXPECT_TRUE(sent[0].header("User-Agent").isNull());
}

TEST_F(CurlTransfer, IcyStatusLineArrivesAsBodyBytes)
{
    server.setRoute("/icy", Reply().send("ICY 200 OK\r\nicy-name: Y\r\nicy-metaint: 16000\r\n\r\n" +
                                         icyInterleave(kAudio, 16000, kTexts)));
    const Transfer t = run(streamOptions(server.url("/icy")));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_TRUE(t.bytes.startsWith("ICY 200 OK\r\n"));
    const SniffResult r = sniffAndStrip();
    EXPECT_EQ(r.code, ContentIcy);
    EXPECT_TRUE(r.error.isNull());
    EXPECT_EQ(r.metaint, 16000);
    EXPECT_TRUE(audio() == kAudio);
    EXPECT_EQ(queuedTexts().size(), 2);
}

TEST_F(CurlTransfer, TrickleOfOneBytePerTickIsDeinterleavedExactly)
{
    const QByteArray small = testNoise(600, 4);
    const QByteArray wire = "ICY 200 OK\r\nicy-metaint: 100\r\n\r\n" +
                            icyInterleave(small, 100, {{1, "StreamTitle='t';"}});
    // The header in one piece so that the sniff can read it first; the
    // body one byte per tick.
    const qsizetype hdr = wire.indexOf("\r\n\r\n") + 4;
    server.setRoute("/slow", Reply().send(wire.left(hdr)).trickle(wire.mid(hdr), 1ms));
    const Transfer t = run(streamOptions(server.url("/slow")));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_GT(t.blocks, 50);
    const SniffResult r = sniffAndStrip();
    EXPECT_EQ(r.metaint, 100);
    EXPECT_TRUE(audio() == small);
    EXPECT_EQ(queuedTexts(), QStringList{"StreamTitle='t';"});
}

TEST_F(CurlTransfer, ErrorStatusesAndBrokenReplies)
{
    server.setRoute("/icy404", Reply().send("ICY 404 Resource Not Found\r\n\r\n"));
    Transfer t = run(streamOptions(server.url("/icy404")));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_EQ(sniffAndStrip().error, QString("ICY 404 Resource Not Found"));

    t = run(streamOptions(server.url("/missing")));
    EXPECT_EQ(t.code, CURLE_HTTP_RETURNED_ERROR);
    EXPECT_EQ(transferErrorText(t.code, nullptr), QString::fromUtf8(curl::easy_strerror(t.code)));

    server.setRoute("/cut",
                    Reply::make("HTTP/1.0 200 OK", {{"Content-Length", "1000"}}, testNoise(500)));
    t = run(streamOptions(server.url("/cut")));
    EXPECT_EQ(t.code, CURLE_PARTIAL_FILE);

    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString refusedUrl = closed.url("/");
    closed.stop();
    t = run(streamOptions(refusedUrl));
    EXPECT_EQ(t.code, CURLE_COULDNT_CONNECT);
}

TEST_F(CurlTransfer, RedirectHeadersAreStrippedAndTheFinalHeaderIsUsed)
{
    server.setRoute("/a", Reply::redirect("/b", 301));
    server.setRoute("/b", Reply::redirect(server.url("/c").toUtf8(), 302));
    server.setRoute("/c", Reply::make("HTTP/1.0 200 OK", {{"icy-metaint", "4096"}},
                                      icyInterleave(kAudio, 4096, kTexts)));
    const Transfer t = run(streamOptions(server.url("/a")));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_EQ(t.bytes.count("\r\n\r\n") >= 3, true);
    const SniffResult r = sniffAndStrip();
    EXPECT_EQ(r.code, ContentIcy);
    EXPECT_EQ(r.metaint, 4096);
    EXPECT_TRUE(r.header.startsWith("HTTP/1.0 200 OK"));
    EXPECT_TRUE(audio() == kAudio);
    const QList<TestHttpServer::Request> sent = server.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].target, QByteArray("/c"));
    EXPECT_EQ(sent[2].header("Icy-MetaData"), QByteArray("1"));
}

TEST_F(CurlTransfer, RedirectLoopEndsAfterEightRedirections)
{
    server.setRoute("/loop", Reply::redirect("/loop"));
    const Transfer t = run(streamOptions(server.url("/loop")));
    EXPECT_EQ(t.code, CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(server.requests().size(), 9);
}

TEST_F(CurlTransfer, CredentialsDoNotFollowARedirectToAnotherHost)
{
    const QByteArray elsewhere =
        QStringLiteral("http://localhost:%1/final").arg(server.port()).toUtf8();
    server.setRoute("/auth", Reply::redirect(elsewhere));
    server.setRoute("/final", Reply::make("HTTP/1.0 200 OK", {}, "x"));
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/auth").arg(server.port());
    const Transfer t = run(streamOptions(url));
    EXPECT_EQ(t.code, CURLE_OK);
    const QList<TestHttpServer::Request> sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].header("Authorization").isNull());
    EXPECT_EQ(sent[1].header("Host").left(9), QByteArray("localhost"));
    EXPECT_TRUE(sent[1].header("Authorization").isNull());
}

TEST_F(CurlTransfer, ChunkedNoiseArrivesWhole)
{
    const QByteArray noise = testNoise(400 * 1024, 17);
    server.setRoute("/noise",
                    Reply::make("HTTP/1.1 200 OK",
                                {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}},
                                httpChunked(noise, 7000)));
    const Transfer t = run(streamOptions(server.url("/noise")));
    EXPECT_EQ(t.code, CURLE_OK);
    const SniffResult r = sniffAndStrip();
    EXPECT_TRUE(r.searchDecoder);
    EXPECT_TRUE(r.header.isNull());
    EXPECT_TRUE(audio() == noise);
}

TEST_F(CurlTransfer, PlaylistBodiesAreRecognised)
{
    const QByteArray pls = "[playlist]\nNumberOfEntries=1\nFile1=http://127.0.0.1/a\n";
    const QByteArray m3u = "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1/a\n";
    const QByteArray list = "http://127.0.0.1/a\nhttp://127.0.0.1/b\n";
    server.setRoute("/pls",
                    Reply::make("HTTP/1.0 200 OK", {{"Content-Type", "audio/x-scpls"}}, pls));
    server.setRoute("/m3u", Reply::make("HTTP/1.0 200 OK", {}, m3u));
    server.setRoute("/list", Reply::make("HTTP/1.0 200 OK", {}, list));
    server.setRoute("/bare", Reply().send(pls));
    const std::pair<const char *, int> cases[] = {{"/pls", ContentPlsWithHeader},
                                                  {"/m3u", ContentM3uWithHeader},
                                                  {"/list", ContentUrlList},
                                                  {"/bare", ContentPls}};
    for (const auto &[path, code] : cases) {
        sink = StreamSink();
        const Transfer t = run(streamOptions(server.url(path)));
        EXPECT_EQ(t.code, CURLE_OK) << path;
        EXPECT_EQ(sniffAndStrip().code, code) << path;
    }
    EXPECT_TRUE(audio() == pls) << "a body without header keeps every byte";
}

TEST_F(CurlTransfer, SilentConnectionEndsWithTheStallText)
{
    server.setRoute("/silent", Reply::make("HTTP/1.0 200 OK", {}, testNoise(3000)).hang());
    StallGuard guard(400ms);
    CurlTransferOptions o = streamOptions(server.url("/silent"));
    o.stallGuard = &guard;
    Transfer t = run(o);
    EXPECT_EQ(t.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(guard.fired());
    EXPECT_GE(t.elapsed, 400ms);
    EXPECT_EQ(transferErrorText(t.code, &guard), guard.errorText());
    EXPECT_TRUE(guard.errorText().startsWith("No data received for "));
    EXPECT_EQ(t.bytes.size(), 3000 + qsizetype(strlen("HTTP/1.0 200 OK\r\n\r\n")));

    TestHttpServer mute;
    mute.setNeverAnswer(true);
    ASSERT_TRUE(mute.start());
    guard.restart();
    o.url = mute.url("/");
    sink = StreamSink();
    t = run(o);
    EXPECT_EQ(t.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(mute.connectionCount(), 1);
}

TEST_F(CurlTransfer, SlowButSteadyStreamIsNotStalled)
{
    const QByteArray body = testNoise(40);
    server.setRoute("/steady", Reply::make("HTTP/1.0 200 OK", {}).trickle(body, 25ms));
    StallGuard guard(400ms);
    CurlTransferOptions o = streamOptions(server.url("/steady"));
    o.stallGuard = &guard;
    const Transfer t = run(o);
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_FALSE(guard.fired());
    EXPECT_GE(t.elapsed, 900ms);
}

TEST(StallGuard, OnlyTimeWhileAbleToTakeDataCounts)
{
    using Clock = StallGuard::Clock;
    StallGuard g(std::chrono::seconds(10));
    const Clock::time_point t0 = Clock::now();
    g.restart(t0);
    EXPECT_FALSE(g.check(0, t0 + 9s));
    EXPECT_FALSE(g.check(100, t0 + 9s)); // bytes: the clock starts again
    EXPECT_FALSE(g.check(100, t0 + 18s));
    g.setWaitingForRoom(true, t0 + 18s);
    EXPECT_FALSE(g.check(100, t0 + 60s)); // waiting for room: no stall
    g.setWaitingForRoom(false, t0 + 60s);
    EXPECT_FALSE(g.check(100, t0 + 69s));
    EXPECT_FALSE(g.fired());
    EXPECT_TRUE(g.check(100, t0 + 70s));
    EXPECT_TRUE(g.fired());
    EXPECT_EQ(g.errorText(), QString("No data received for 10 seconds"));
    g.restart(t0 + 70s);
    EXPECT_FALSE(g.fired());
}

TEST_F(CurlTransfer, ProxyRulesThroughARecordingProxy)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.start());
    proxy.setRoute("/x", Reply::make("HTTP/1.0 200 OK", {}, "via proxy"));
    server.setRoute("/x", Reply::make("HTTP/1.0 200 OK", {}, "direct"));

    CurlTransferOptions o = streamOptions(server.url("/x"));
    o.proxy.proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    o.proxy.username = "me";
    o.proxy.allowedPorts = {"80", "8080"};

    // The server's own port is not allowed: direct, no user agent.
    Transfer t = run(o);
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_TRUE(t.bytes.endsWith("direct"));
    EXPECT_EQ(proxy.requests().size(), 0);
    EXPECT_EQ(t.log.size(), 1);

    // No port: taken as 80, which is allowed, so through the proxy.
    sink = StreamSink();
    o.url = "http://127.0.0.1/x";
    t = run(o);
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_TRUE(t.bytes.endsWith("via proxy"));
    EXPECT_EQ(t.log.value(1), "Using proxy " + o.proxy.proxy);
    const QList<TestHttpServer::Request> sent = proxy.requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].requestLine, QByteArray("GET http://127.0.0.1/x HTTP/1.1"));
    EXPECT_EQ(sent[0].header("User-Agent"),
              QByteArray("Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.9.1.2) Gecko/20090729 "
                         "Firefox/3.5.2"));
    EXPECT_EQ(sent[0].header("Proxy-Authorization"), "Basic " + QByteArray("me:").toBase64());
    EXPECT_EQ(sent[0].header("Icy-MetaData"), QByteArray("1"));
}
