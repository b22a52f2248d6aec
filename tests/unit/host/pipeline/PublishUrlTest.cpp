#include "host/pipeline/PublishUrl.h"

#include <gtest/gtest.h>

#include "host/pipeline/PipelineError.h"

namespace host {

namespace {

std::string RefusalOf(const std::string& url) {
    try {
        ParsePublishUrl(url);
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.Code(), EndCode::BadSettings) << url;
        return error.what();
    }
    ADD_FAILURE() << url << " was accepted";
    return {};
}

void ExpectParts(const std::string& url, Transport transport, const std::string& host, int port) {
    const PublishUrl parsed = ParsePublishUrl(url);
    EXPECT_EQ(parsed.transport, transport) << url;
    EXPECT_EQ(parsed.host, host) << url;
    EXPECT_EQ(parsed.port, port) << url;
}

TEST(PublishUrl, UdpNamesHostAndPort) {
    ExpectParts("udp://127.0.0.1:5004", Transport::MpegTsOverUdp, "127.0.0.1", 5004);
    ExpectParts("udp://media.example:65535?pkt_size=1316", Transport::MpegTsOverUdp, "media.example", 65535);
    ExpectParts("udp://[::1]:1/", Transport::MpegTsOverUdp, "::1", 1);
}

TEST(PublishUrl, RtmpHasAPortOfItsOwnAndMayCarryAUser) {
    ExpectParts("rtmp://media.example/live/key", Transport::Rtmp, "media.example", 1935);
    ExpectParts("rtmp://user:secret@media.example:1936/live/key?t=a@b", Transport::Rtmp, "media.example",
                1936);
    ExpectParts("rtmp://[2001:db8::1]/live", Transport::Rtmp, "2001:db8::1", 1935);
}

TEST(PublishUrl, OtherProtocolsAreRefused) {
    for (const char* url :
         {"", "127.0.0.1:5004", "http://a/", "UDP://127.0.0.1:1", "file:/etc/passwd", "udp:/1:2"}) {
        EXPECT_NE(RefusalOf(url).find("begins with neither udp:// nor rtmp://"), std::string::npos) << url;
    }
}

TEST(PublishUrl, AMissingHostOrPortIsRefused) {
    for (const char* url :
         {"udp://", "udp://:5004", "rtmp:///live", "udp://[::1", "udp://[]:5", "udp://[::1]5"}) {
        EXPECT_NE(RefusalOf(url).find("names no host"), std::string::npos) << url;
    }
    EXPECT_NE(RefusalOf("udp://127.0.0.1").find("names no port"), std::string::npos);
}

TEST(PublishUrl, APortThatIsNoneIsRefused) {
    for (const char* port : {"", "0", "65536", "-1", "99999999999999999999", "5004x", "+5", "::1"}) {
        EXPECT_NE(RefusalOf("udp://127.0.0.1:" + std::string(port)).find("no port within"), std::string::npos)
            << port;
    }
}

TEST(PublishUrl, AZeroByteIsRefused) {
    EXPECT_NE(RefusalOf(std::string("udp://127.0.0.1:5004\0?x", 23)).find("zero byte"), std::string::npos);
}

TEST(PublishUrl, AHugeAddressIsRefusedOrKept) {
    const std::string host(1 << 20, 'h');
    EXPECT_EQ(ParsePublishUrl("udp://" + host + ":1").host, host);
    RefusalOf(host);
}

}  // namespace

}  // namespace host
