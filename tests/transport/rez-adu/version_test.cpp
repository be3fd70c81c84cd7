#include "transport/rez-adu/version.h"

#include <gtest/gtest.h>

using namespace rez_adu::version;
using L = rez_adu::lite::version::Version;
using I = rez_adu::ietf::version::Version;

TEST(Versions, TextsParseBackAndNearMissesFail) {
    const Versions all = Versions::all();
    for (const Version& v : all.list()) EXPECT_EQ(Version::parse(v.text()).value(), v);
    for (const char* bad : {"Moq-transport-14", "zed-ided-04 ", "moq-transport-19"}) {
        EXPECT_EQ(Version::parse(bad).error(), std::string("unknown version: ") + bad);
    }
}

TEST(Versions, AlpnsAndFilters) {
    EXPECT_FALSE(Version::from_alpn("moql").has_value());
    EXPECT_EQ(Version::from_alpn("moq-00"), Version(I::Draft14));
    EXPECT_FALSE(Version::from_alpn("moqt-19").has_value());
    EXPECT_EQ(Versions::all().alpns(), (std::vector<std::string>{"zed-ided-04", "zed-ided-03", "moql", "moqt-18",
                                                                 "moqt-17", "moqt-16", "moqt-15", "moq-00"}));
    Versions two(std::vector<Version>{I::Draft14, L::Lite04});
    EXPECT_EQ(Versions::all().filter(two)->list(), (std::vector<Version>{L::Lite04, I::Draft14}));
    EXPECT_EQ(two.filter(Versions::all())->list(), (std::vector<Version>{I::Draft14, L::Lite04}));
    EXPECT_FALSE(Versions::all().filter(Versions(std::vector<Version>{})).has_value());
    EXPECT_FALSE(Versions(std::vector<Version>{L::Lite01}).select(I::Draft17).has_value());
    EXPECT_EQ(Versions::all().wire_codes(),
              (std::vector<uint64_t>{0xff0dad04, 0xff0dad03, 0xff0dad02, 0xff0dad01, 0xff000012, 0xff000011,
                                     0xff000010, 0xff00000f, 0xff00000e}));
}
