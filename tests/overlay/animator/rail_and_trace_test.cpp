#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "overlay/animator/action_trace.h"
#include "overlay/animator/rail_seats.h"

TEST(RailSeats, ForcedBetsWaitUntilTheSeatActs) {
    struct Case {
        const char* name;
        bool inHand, hasCards, live, noCamera, showsWithout, earlier;
        const char* action;
        bool on;
    };
    const Case cases[] = {
        {"posted blind", true, false, true, false, true, false, "post blind 2", false},
        {"called after posting", true, false, true, false, true, false, "CALL 4", true},
        {"posted, acted earlier", true, false, true, false, true, true, "Post Blind", true},
        {"straddle", true, false, true, false, true, false, "sTraddle 8", false},
        {"POSTED is an action", true, false, true, false, true, false, "POSTED", true},
        {"bare POST", true, false, true, false, true, false, "post", false},
        {"no action yet", true, false, true, false, true, false, "", false},
        {"no camera, not shown", true, false, true, true, false, true, "RAISE 20", false},
        {"no camera, cards known", true, true, true, true, false, false, "", true},
        {"not in hand", false, true, true, false, true, true, "CALL", false},
        {"hand not live", true, false, false, false, true, true, "CALL", false},
    };
    for (const auto& c : cases) {
        SeatInfo s;
        s.inHand = c.inHand;
        if (c.hasCards) s.cards = {"As", "Kd"};
        s.handIsLive = c.live;
        s.hasNoCamera = c.noCamera;
        s.showsWithoutCamera = c.showsWithout;
        s.actedEarlierThisHand = c.earlier;
        s.lastAction = c.action;
        EXPECT_EQ(isRailSeat(s), c.on) << c.name;
    }
    SeatInfo a, b;
    a.seatId = 1, a.inHand = true, a.cards = {"2c"};
    b.seatId = 2;
    auto rail = railSeats({b, a});
    ASSERT_EQ(rail.size(), 1u);
    EXPECT_EQ(rail[0].seatId, 1);
}

namespace {
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char pattern[] = "/tmp/fc_action_trace_test.XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(ActionTrace, AppendsInOrderCapsAndNeverThrows) {
    TempDir dir;
    const auto file = dir.path / "logs" / "fc_action_trace.log";
    {
        ActionTrace trace(file, 64);
        trace.traceAction("first");
        trace.traceAction("second");
        trace.flush();
        EXPECT_EQ(read(file), "first\nsecond\n");
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Past the cap the file is moved aside and a new one begun.
        std::string big(60, 'x');
        trace.traceAction(big);
        trace.flush();
        big.push_back('\n');
        EXPECT_EQ(read(file), big);
        auto older = file;
        older += ".1";
        EXPECT_EQ(read(older), "first\nsecond\n");
    }
    // A link planted at the trace's name is not followed.
    const auto target = dir.path / "target";
    std::ofstream(target) << "keep";
    const auto linked = dir.path / "linked.log";
    std::filesystem::create_symlink(target, linked);
    ActionTrace trace(linked);
    trace.traceAction("line");
    trace.flush();
    EXPECT_EQ(read(target), "keep");
    // Off by default: the shared trace exists only when switched on.
    if (!std::getenv("FC_ACTION_TRACE")) {
        EXPECT_EQ(ActionTrace::shared(), nullptr);
        traceAction("dropped");
    }
}
