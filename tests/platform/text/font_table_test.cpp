#include <fstream>

#include "platform/text/font_library.h"
#include "platform/text/font_table.h"
#include "tests/platform/temp_dir.h"

using namespace platform::text;

TEST(FontTable, MapsTheOverlaysFacesToTheInstalledStandIns) {
    struct Case {
        const char* requested;
        const char* family;
        const char* postScriptName;
    };
    const Case cases[] = {
        {"Inter-Black", "Inter", "Inter-Black"},
        {"Inter-Bold", "Inter", "Inter-Bold"},
        {"Inter-ExtraBold", "Inter", "Inter-ExtraBold"},
        {"Outfit-Black", "League Spartan", "LeagueSpartan-Black"},
        {"Outfit-Bold", "League Spartan", "LeagueSpartan-Bold"},
        {"TTNorms-ExtraBold", "League Spartan", "LeagueSpartan-ExtraBold"},
        {"TTNorms-Bold", "League Spartan", "LeagueSpartan-Bold"},
        {"Futura-Bold", "League Spartan", "LeagueSpartan-Bold"},
        {"Futura-CondensedExtraBold", "Bebas Neue", "BebasNeueBold"},
        {"Impact", "Bebas Neue", "BebasNeueBold"},
        {"Georgia-Bold", "C059", "C059-Bold"},
        {"Menlo-Bold", "DejaVu Sans Mono", "DejaVuSansMono-Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const auto face = resolveFace(c.requested);
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->family(), c.family);
        EXPECT_EQ(face->postScriptName(), c.postScriptName);
        // Type 1 copies of C059 are installed too; only outline formats Pango draws are taken.
        const auto extension = face->file().extension();
        EXPECT_TRUE(extension == ".otf" || extension == ".ttf") << face->file();
    }
}

TEST(FontTable, FacesWithoutAStandInStayAbsent) {
    // fontconfig would offer a look-alike for each of these; none may come back.
    for (const char* name : {"Copperplate-Bold", "FeltcastDrive-TitleBold", "FeltcastDrive-Oblique", "Helvetica-Bold",
                             "inter-black", "Inter", "Inter-Blac", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(resolveFace(name).has_value());
        EXPECT_FALSE(findFaceByPostScriptName(name).has_value());
    }
    // Every stand-in the table names is installed by setup.sh.
    for (const FontStandIn& row : fontStandIns()) {
        if (!row.standIns.empty()) {
            EXPECT_TRUE(findFaceByPostScriptName(row.standIns.front())) << row.standIns.front();
        }
    }
    EXPECT_EQ(systemFace(SystemWeight::heavy)->postScriptName(), "Inter-ExtraBold");
}

TEST(FontTable, CoverageAnswersPerCharacter) {
    const auto inter = findFaceByPostScriptName("Inter-Black");
    const auto spartan = findFaceByPostScriptName("LeagueSpartan-Black");
    ASSERT_TRUE(inter && spartan);
    EXPECT_TRUE(inter->covers(""));
    EXPECT_TRUE(inter->covers("AV 12,450 €"));
    EXPECT_TRUE(spartan->covers("NEEDS THE RIVER"));
    EXPECT_FALSE(spartan->covers("POT 中"));
    EXPECT_FALSE(inter->covers("\xff\xfe"));  // not UTF-8
}

TEST(FontLibrary, RegisteredFilesServeTheirFacesForThisProcess) {
    // Kept for the whole process: the registration outlives the test body.
    static TempDir dir;
    const auto installed = findFaceByPostScriptName("LeagueSpartan-Black");
    ASSERT_TRUE(installed);
    const auto copy = dir / "LeagueSpartan-Black.otf";
    std::filesystem::copy_file(installed->file(), copy);

    auto first = registerFontFile(copy);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, Registration::added);
    auto again = registerFontFile(copy);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, Registration::alreadyRegistered);
    // A registered face is preferred over an installed one of the same name.
    const auto face = findFaceByPostScriptName("LeagueSpartan-Black");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->file(), std::filesystem::canonical(copy));

    std::ofstream(dir / "notes.ttf") << "not a font";
    EXPECT_FALSE(registerFontFile(dir / "notes.ttf").ok());
    EXPECT_FALSE(registerFontFile(dir / "missing.ttf").ok());
}
