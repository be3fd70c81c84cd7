#include "transport/rez-adu/stats.h"

#include <gtest/gtest.h>

#include <thread>

#include "transport/rez-adu/model/broadcast.h"
#include "transport/runtime/channel.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu::stats;
using rez_adu::model::origin::Origin;
using rez_adu::model::origin::OriginConsumer;
using rez_adu::path::Path;
using transport::rt::Task;
using zazudezu::Waiter;

namespace {

struct Tick {};

// Ticks only when the test says so; the first tick is immediate, as the
// real interval's.
class ManualTicks {
public:
    transport::rt::TickerFactory factory() {
        return [senders = senders_]() -> std::unique_ptr<transport::rt::Ticker> {
            auto [tx, rx] = transport::rt::unbounded_channel<Tick>();
            senders->push_back(std::move(tx));
            return std::make_unique<Ticker>(std::move(rx));
        };
    }
    void tickAll() {
        for (auto& s : *senders_) (void)s.send(Tick{});
    }

private:
    class Ticker final : public transport::rt::Ticker {
    public:
        explicit Ticker(transport::rt::UnboundedReceiver<Tick> rx) : rx_(std::move(rx)) {}
        Task<void> tick() override {
            if (first_) {
                first_ = false;
                co_return;
            }
            (void)co_await rx_.recv();
        }

    private:
        transport::rt::UnboundedReceiver<Tick> rx_;
        bool first_ = true;
    };
    std::shared_ptr<std::vector<transport::rt::UnboundedSender<Tick>>> senders_ =
        std::make_shared<std::vector<transport::rt::UnboundedSender<Tick>>>();
};

constexpr int64_t kNowMs = 1700000000123;

struct MoqStats : ::testing::Test {
    transport::rt::Runtime rt;
    ManualTicks ticks;
    rez_adu::model::origin::OriginProducer origin = Origin{7}.produce();

    std::shared_ptr<Stats> make(const char* root, std::optional<Path> node, uint32_t depth,
                                int64_t wallMs = kNowMs) {
        Clocks clocks;
        clocks.ticker = ticks.factory();
        clocks.wall = [wallMs] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(wallMs)); };
        return std::make_shared<Stats>(origin.clone(), Path(root), std::move(node), depth, std::move(clocks));
    }
    // Runs `f` on the runtime thread, then everything it made ready.
    template <class F>
    auto onRuntime(F f) {
        std::optional<decltype(f())> out;
        rt.block_on([&]() -> Task<void> {
            out.emplace(f());
            co_return;
        }());
        rt.runUntilIdle();
        return std::move(*out);
    }
    void tick() {
        ticks.tickAll();
        rt.runUntilIdle();
    }
    // Every document written to `track` of the statistics broadcast at
    // `path` since the last call for that reader.
    struct Feed {
        rez_adu::model::track::TrackConsumer track;
        std::vector<std::string> drain() {
            std::vector<std::string> out;
            for (;;) {
                auto g = track.poll_recv_group(Waiter::noop());
                if (!g || !*g || !g->value()) break;
                auto frame = g->value()->poll_read_frame(Waiter::noop());
                if (frame && *frame && frame->value()) out.push_back(std::string(frame->value()->view()));
            }
            return out;
        }
    };
    std::optional<Feed> feed(const char* path, const char* track) {
        auto b = origin.consume().get_broadcast(Path(path));
        if (!b) return std::nullopt;
        auto t = onRuntime([&] { return b->subscribe_track({track, 0}); });
        if (!t) return std::nullopt;
        return Feed{std::move(t).value()};
    }
    static std::string doc(const std::string& head, const std::string& counters) {
        return "{\"v\":1," + head + ",\"ts_ms\":1700000000123," + counters + "}";
    }
};

std::vector<std::string> texts(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const Path& p : paths) out.emplace_back(p.text());
    return out;
}

}  // namespace

TEST(MoqStatsPaths, LevelKeysAndAdvertisedPaths) {
    using V = std::vector<std::string>;
    struct Case {
        const char* path;
        uint32_t depth;
        V keys;
    };
    for (const Case& c : {Case{"a/b/c", 2, {"", "a", "a/b"}}, Case{"a/b/c", 5, {"", "a", "a/b", "a/b/c"}},
                          Case{"a/b", 1, {"", "a"}}, Case{"a/b", 0, {}}, Case{"", 3, {""}}}) {
        EXPECT_EQ(texts(level_keys(Path(c.path), c.depth)), c.keys) << c.path << " at " << c.depth;
    }
    EXPECT_EQ(advertised_path(Path("stats"), Path("rooms/a"), Path("edge1")).text(), "stats/prefix/rooms/a/edge1");
    EXPECT_EQ(advertised_path(Path("stats"), Path(""), std::nullopt).text(), "stats/prefix");
    EXPECT_EQ(advertised_path(Path("stats"), Path(""), Path("")).text(), "stats/prefix");
    EXPECT_EQ(advertised_path(Path("s/t"), Path("a"), std::nullopt).text(), "s/t/prefix/a");
}

TEST_F(MoqStats, DisabledRootAndDepthZeroCountNothing) {
    // A disabled handle works off the runtime too: nothing is spawned.
    StatsHandle disabled;
    EXPECT_TRUE(disabled.stats()->root().empty());
    EXPECT_EQ(disabled.tier(), Tier::External);
    BroadcastStats none = disabled.broadcast(Path("a/b"));
    EXPECT_EQ(none.level_count(), 0u);
    {
        PublisherStats p = none.publisher();
        TrackStats t = p.track();
        t.add_bytes(10);
    }
    EXPECT_EQ(disabled.stats()->level_count(), 0u);

    StatsHandle rooted(make("stats", std::nullopt, 2), Tier::External);
    EXPECT_EQ(rooted.broadcast(Path("stats")).level_count(), 0u);
    EXPECT_EQ(rooted.broadcast(Path("stats/x")).level_count(), 0u);
    EXPECT_EQ(rooted.broadcast(Path("statsx")).level_count(), 2u);
    EXPECT_EQ(StatsHandle(make("stats", std::nullopt, 0), Tier::External).broadcast(Path("a")).level_count(), 0u);
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST_F(MoqStats, FeedsFollowTheCountsAndEndWithTheLastTrack) {
    auto stats = make("stats", Path("edge1"), 1);
    StatsHandle handle(stats, Tier::External);
    BroadcastStats b = handle.broadcast(Path("rooms/a"));
    ASSERT_EQ(b.level_count(), 2u);
    OriginConsumer announcements = origin.consume();

    std::optional<PublisherStats> pub = b.publisher();
    std::optional<TrackStats> track = onRuntime([&] { return pub->track(); });
    EXPECT_EQ(rt.liveTasks(), 4u);  // two levels: a publishing and a removal task each
    auto top = feed("stats/prefix/edge1", "publisher.json");
    auto rooms = feed("stats/prefix/rooms/edge1", "publisher.json");
    auto roomsSub = feed("stats/prefix/rooms/edge1", "subscriber.json");
    ASSERT_TRUE(top && rooms && roomsSub);

    // The first tick writes every document, zero or not.
    const std::string pubHead = "\"level\":\"rooms\",\"tier\":\"external\",\"role\":\"publisher\",\"node\":\"edge1\"";
    EXPECT_EQ(rooms->drain(),
              std::vector<std::string>{doc(pubHead,
                                           "\"broadcasts\":1,\"broadcasts_closed\":0,\"subscriptions\":1,"
                                           "\"subscriptions_closed\":0,\"bytes\":0,\"frames\":0,\"groups\":0")});
    EXPECT_EQ(roomsSub->drain().size(), 1u);
    EXPECT_EQ(top->drain().size(), 1u);

    track->add_group();
    track->add_frame();
    track->add_bytes(1500);
    tick();
    EXPECT_EQ(rooms->drain(),
              std::vector<std::string>{doc(pubHead,
                                           "\"broadcasts\":1,\"broadcasts_closed\":0,\"subscriptions\":1,"
                                           "\"subscriptions_closed\":0,\"bytes\":1500,\"frames\":1,\"groups\":1")});
    EXPECT_EQ(top->drain().size(), 1u);
    EXPECT_TRUE(roomsSub->drain().empty());  // its counters did not change
    tick();
    EXPECT_TRUE(rooms->drain().empty());

    // The last track goes: the next tick ends both tasks and the broadcasts
    // leave the origin.
    while (announcements.try_announced()) {
    }
    track.reset();
    pub.reset();
    tick();
    EXPECT_EQ(rt.liveTasks(), 0u);
    int ended = 0;
    while (auto a = announcements.try_announced()) ended += a->broadcast ? 0 : 1;
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(origin.consume().get_broadcast(Path("stats/prefix/rooms/edge1")));

    // A new track restarts the level with a new broadcast.
    std::optional<TrackStats> again = onRuntime([&] { return b.subscriber_track(); });
    auto restarted = feed("stats/prefix/rooms/edge1", "subscriber.json");
    ASSERT_TRUE(restarted);
    auto docs = restarted->drain();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_NE(docs[0].find("\"subscriptions\":1,\"subscriptions_closed\":0"), std::string::npos);
}

TEST_F(MoqStats, TiersLandInTheirOwnTracksOfTheSameLevel) {
    // No node: the documents carry no "node" member. A clock before 1970
    // gives ts_ms 0.
    auto stats = make("stats", std::nullopt, 1, -5000);
    StatsHandle external(stats, Tier::External);
    StatsHandle internal(stats, Tier::Internal);
    BroadcastStats ext = external.broadcast(Path("live"));
    BroadcastStats in = internal.broadcast(Path("live"));
    std::optional<TrackStats> a = onRuntime([&] { return ext.publisher_track(); });
    std::optional<TrackStats> c = onRuntime([&] { return in.subscriber_track(); });
    EXPECT_EQ(stats->level_count(), 2u);
    EXPECT_EQ(rt.liveTasks(), 4u);  // one task per level, however many tracks

    auto internalSub = feed("stats/prefix/live", "internal/subscriber.json");
    auto externalSub = feed("stats/prefix/live", "subscriber.json");
    ASSERT_TRUE(internalSub && externalSub);
    // The first tick came with the first track; the second track shows at
    // the next.
    tick();
    auto internalDocs = internalSub->drain();
    ASSERT_EQ(internalDocs.size(), 2u);
    EXPECT_EQ(internalDocs.back(),
                  "{\"v\":1,\"level\":\"live\",\"tier\":\"internal\",\"role\":\"subscriber\",\"ts_ms\":0,"
                  "\"broadcasts\":0,\"broadcasts_closed\":0,\"subscriptions\":1,\"subscriptions_closed\":0,"
                  "\"bytes\":0,\"frames\":0,\"groups\":0}");
    auto externalDocs = externalSub->drain();
    ASSERT_EQ(externalDocs.size(), 1u);  // unchanged since the first tick
    EXPECT_NE(externalDocs[0].find("\"subscriptions\":0,"), std::string::npos);

    // One tier's last track leaves the level active while the other's lives.
    a.reset();
    tick();
    EXPECT_EQ(rt.liveTasks(), 4u);
    c.reset();
    tick();
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST_F(MoqStats, RefusedBroadcastClearsTheTaskAndDroppedStatsEndIt) {
    // An origin that cannot take the statistics root refuses the broadcast.
    auto elsewhere = origin.scope({Path("elsewhere")});
    ASSERT_TRUE(elsewhere);
    auto refused = std::make_shared<Stats>(std::move(*elsewhere), Path("stats"), std::nullopt, 1);
    BroadcastStats rb = StatsHandle(refused, Tier::External).broadcast(Path("a"));
    std::optional<TrackStats> t = onRuntime([&] { return rb.publisher_track(); });
    EXPECT_EQ(rt.liveTasks(), 0u);
    auto level = refused->levels_for(Path("a")).front();
    EXPECT_FALSE(level->running());
    EXPECT_TRUE(level->any_active());

    // Everything released at once: the task ends at its next tick.
    {
        auto stats = make("stats", std::nullopt, 1);
        BroadcastStats b = StatsHandle(stats, Tier::Internal).broadcast(Path("a"));
        TrackStats live = onRuntime([&] { return b.subscriber_track(); });
        EXPECT_EQ(rt.liveTasks(), 4u);
    }
    tick();
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST_F(MoqStats, ADocumentThatCannotBeEncodedIsSkipped) {
    // A node name that is not UTF-8 cannot go into a JSON text.
    auto stats = make("stats", Path::owned("\xff"), 1);
    BroadcastStats b = StatsHandle(stats, Tier::External).broadcast(Path("a"));
    std::optional<TrackStats> t = onRuntime([&] { return b.publisher_track(); });
    auto f = feed("stats/prefix/\xff", "publisher.json");
    ASSERT_TRUE(f);
    t->add_frame();
    tick();
    EXPECT_TRUE(f->drain().empty());
    EXPECT_EQ(rt.liveTasks(), 4u);  // the task goes on
}

TEST(MoqStatsCounting, ConcurrentAdditionsAreNotLost) {
    auto level = std::make_shared<Level>(Origin{1}.produce(), Path("s/prefix"), Path(""), std::nullopt, Clocks{});
    auto levels = std::make_shared<const std::vector<std::shared_ptr<Level>>>(1, level);
    {
        // A publisher's statistics without tracks start no task.
        PublisherStats p = BroadcastStats(levels, Tier::External).publisher();
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&level] {
                for (int k = 0; k < 10000; ++k) level->counters(Tier::External, Role::Publisher).add(Counter::Bytes, 3);
            });
        }
        for (auto& th : threads) th.join();
        PublisherStats moved = std::move(p);  // a moved-from handle closes nothing
    }
    CounterValues v = level->counters(Tier::External, Role::Publisher).read();
    EXPECT_EQ(v, (CounterValues{1, 1, 0, 0, 120000, 0, 0}));
    EXPECT_FALSE(level->any_active());
}
