// Which transfers go through the proxy, and how it is set up.
#include "ProxyRule.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

TEST(ProxyRule, PortOfAUrl)
{
    const std::pair<const char *, int> cases[] = {
        {"http://host/x", 80},
        {"https://host/x", 80},
        {"http://host:8000/x", 8000},
        {"http://host:8000", 8000},
        {"http://host:8080/a:99/", 8080},
        {"http://user:123@host/", 123},
        {"http://host:99999999999/", -1},
    };
    for (const auto &[url, port] : cases)
        EXPECT_EQ(proxyRulePort(url), port) << url;
}

TEST(ProxyRule, WhichTransfersUseTheProxy)
{
    ProxySettings s;
    s.proxy = "proxy.lan:3128";
    s.allowedPorts = {"80", " 8080 "};
    struct Case
    {
        const char *url;
        bool viaProxy;
    };
    const Case cases[] = {
        {"http://host:8000/stream", false}, {"http://host/stream", true},
        {"https://host/stream", true},      {"http://host:8080/", true},
        {"ftp://host/file", false},         {"ftps://host:80/file", false},
        {"HTTP://host/stream", false}, // the scheme test is case-sensitive
        {"file:///tmp/x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(planProxy(s, c.url).has_value(), c.viaProxy) << c.url;

    s.allowedPorts.clear();
    EXPECT_TRUE(planProxy(s, "http://host:1234/").has_value());
    s.proxy.clear();
    EXPECT_FALSE(planProxy(s, "http://host/").has_value());
}

TEST(ProxyRule, TypesAndCredentials)
{
    EXPECT_EQ(proxyCurlType(0), CURLPROXY_HTTP);
    EXPECT_EQ(proxyCurlType(1), CURLPROXY_SOCKS4);
    EXPECT_EQ(proxyCurlType(2), CURLPROXY_SOCKS4A);
    EXPECT_EQ(proxyCurlType(3), CURLPROXY_SOCKS5);
    EXPECT_EQ(proxyCurlType(7), CURLPROXY_HTTP);
    EXPECT_EQ(proxyCurlType(-1), CURLPROXY_HTTP);

    EXPECT_EQ(proxyUserPwd(QString(), QString()), std::nullopt);
    EXPECT_EQ(proxyUserPwd("me", QString()), QByteArray("me:"));
    EXPECT_EQ(proxyUserPwd(QString(), "pw"), QByteArray(":pw"));
    EXPECT_EQ(proxyUserPwd("", ""), QByteArray(":"));
    EXPECT_EQ(proxyUserPwd("me", "p:w"), QByteArray("me:p:w"));

    ProxySettings s;
    s.proxy = "127.0.0.1:3128";
    s.type = 2;
    s.username = "me";
    const std::optional<ProxyPlan> plan = planProxy(s, "http://host/");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->proxy, QByteArray("127.0.0.1:3128"));
    EXPECT_EQ(plan->curlType, CURLPROXY_SOCKS4A);
    EXPECT_EQ(plan->userPwd, QByteArray("me:"));
}
