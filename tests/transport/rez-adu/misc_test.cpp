// Small pieces: lite priority queue, request-id control, bandwidth, media
// time, session handles, the IETF adapter's routing.
#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"
#include "tests/transport/test_support.h"
#include "transport/rez-adu/ietf/adapter.h"
#include "transport/rez-adu/ietf/control.h"
#include "transport/rez-adu/lite/priority.h"
#include "transport/rez-adu/model/bandwidth.h"
#include "transport/rez-adu/model/time.h"
#include "transport/rez-adu/client.h"
#include "transport/rez-adu/server.h"
#include "transport/rez-adu/session.h"

using namespace fc_transport_test;
using rez_adu::Error;

TEST(MoqLitePriority, PositionsFollowUrgency) {
    rez_adu::lite::priority::PriorityQueue q;
    auto a = q.insert(1, 0);
    EXPECT_EQ(a.current(), 0);
    auto b = q.insert(2, 0);  // newer group: more urgent
    EXPECT_EQ(b.current(), 0);
    EXPECT_TRUE(*a.poll_changed(zazudezu::Waiter::noop()));
    EXPECT_EQ(a.current(), 1);
    // Equal-keyed items: second, third, first.
    rez_adu::lite::priority::PriorityQueue e;
    auto x = e.insert(5, 1), y = e.insert(5, 1), z = e.insert(5, 1);
    EXPECT_EQ(std::vector<int>({y.current(), z.current(), x.current()}), std::vector<int>({0, 1, 2}));
    x.set_track(9);
    EXPECT_EQ(x.current(), 0);

    std::vector<rez_adu::lite::priority::PriorityHandle> full;
    for (int i = 0; i < 255; ++i) full.push_back(q.insert(100 + i, 5));
    auto low = q.insert(0, 0);
    EXPECT_EQ(low.current(), 255);
    full.erase(full.begin());  // a top item leaves: the best overflow item moves up
    EXPECT_EQ(low.current(), 255);
    EXPECT_EQ(b.current(), 254);
}

TEST(MoqIetfControl, RequestIdsWaitForTheLimit) {
    transport::rt::Runtime rt;
    rez_adu::ietf::control::Control even(std::nullopt, true);
    EXPECT_EQ(*runTask(rt, even.allocate_request_id()), 0u);
    EXPECT_EQ(*runTask(rt, even.allocate_request_id()), 2u);

    rez_adu::ietf::control::Control odd(std::optional<uint64_t>(1), false);
    std::optional<rez_adu::Res<uint64_t>> got;
    rt.spawn([](rez_adu::ietf::control::Control c, std::optional<rez_adu::Res<uint64_t>>& out) -> Task<void> {
        out.emplace(co_await c.allocate_request_id());
    }(odd, got));
    rt.runUntilIdle();
    EXPECT_FALSE(got.has_value());
    odd.max_request_id(4);
    rt.runUntilIdle();
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, 1u);
    // No raise within the wait: Cancel.
    auto timedOut = runTask(rt, odd.allocate_request_id(std::chrono::milliseconds(1)));
    EXPECT_EQ(*timedOut, 3u);
    auto cancelled = runTask(rt, odd.allocate_request_id(std::chrono::milliseconds(1)));
    EXPECT_EQ(cancelled.error(), Error(Error::Kind::Cancel));
}

TEST(MoqBandwidth, ChangesWakeOnlyWhenTheyChange) {
    using namespace rez_adu::model::bandwidth;
    BandwidthProducer p;
    BandwidthConsumer c = p.consume();
    CountedWaiter w;
    EXPECT_FALSE(c.poll_changed(w.waiter).has_value());
    ASSERT_TRUE(p.set(1000000));
    EXPECT_EQ(w.wakes(), 1);
    EXPECT_EQ(*c.poll_changed(w.waiter), std::optional<uint64_t>(1000000));
    EXPECT_FALSE(c.poll_changed(w.waiter).has_value());
    ASSERT_TRUE(p.set(1000000));
    EXPECT_EQ(w.wakes(), 1);  // unchanged: nobody woken
    ASSERT_TRUE(p.close(Error(Error::Kind::Timeout)));
    EXPECT_EQ(p.set(5).error(), Error(Error::Kind::Timeout));
    EXPECT_EQ(*c.poll_changed(w.waiter), std::nullopt);
    EXPECT_EQ(c.peek(), std::optional<uint64_t>(1000000));
}

TEST(MoqMediaTime, ConversionsAndOverflow) {
    using rez_adu::model::time::Time;
    EXPECT_EQ(Time::from_scale(90000, 90000)->as_micros(), 1000000u);
    EXPECT_EQ(Time::from_scale(uint64_t{1} << 60, uint64_t{1} << 40)->as_micros(), (uint64_t{1} << 20) * 1000000u);
    EXPECT_FALSE(Time::from_scale(1, 0).ok());
    EXPECT_TRUE(Time::from_scale(Time::MAX, 1000000).ok());
    EXPECT_FALSE(Time::from_scale(Time::MAX + 1, 1000000).ok());
    EXPECT_FALSE(Time::try_add(*Time::from_micros(Time::MAX), *Time::from_micros(1)).ok());
    EXPECT_FALSE(Time::try_sub(*Time::from_micros(5), *Time::from_micros(7)).ok());
    EXPECT_EQ(Time::try_sub(*Time::from_micros(7), *Time::from_micros(7))->as_micros(), 0u);
}

namespace {
struct RecordingSession final : rez_adu::coding::TransportSession {
    std::vector<std::pair<uint32_t, std::string>> closes;
    Task<rez_adu::coding::StreamResult<rez_adu::coding::BiStream>> open_bi() override {
        co_return rez_adu::coding::StreamResult<rez_adu::coding::BiStream>(
            rez_adu::Err{StreamError{rez_adu::error::TransportFailure{"no", std::nullopt}}});
    }
    Task<rez_adu::coding::StreamResult<rez_adu::coding::BiStream>> accept_bi() override { return open_bi(); }
    void close(uint32_t code, std::string_view reason) override { closes.emplace_back(code, std::string(reason)); }
};
}  // namespace

TEST(MoqSession, ClosesOnceWithCodeAndReason) {
    auto t = std::make_shared<RecordingSession>();
    {
        rez_adu::session::Session s(t, rez_adu::ietf::version::Version::Draft16);
        s.close(Error(Error::Kind::Timeout));
        s.close(Error(Error::Kind::Cancel));
        rez_adu::session::Session copy(s);
        rez_adu::session::Session fresh(t, rez_adu::ietf::version::Version::Draft16);
        fresh.close(Error::app(7));
    }
    { rez_adu::session::Session dropped(t, rez_adu::ietf::version::Version::Draft16); }
    using C = std::pair<uint32_t, std::string>;
    EXPECT_EQ(t->closes, (std::vector<C>{{3, "timeout"}, {71, "app code=7"}, {0, "dropped"}}));
    setenv("FC_MOQ_STALE_GROUPS_OFF", "1", 1);
    EXPECT_TRUE(rez_adu::ietf::publisher::stale_groups_disabled());
    setenv("FC_MOQ_STALE_GROUPS_OFF", " 1", 1);
    EXPECT_FALSE(rez_adu::ietf::publisher::stale_groups_disabled());
    unsetenv("FC_MOQ_STALE_GROUPS_OFF");
    rez_adu::client::Client builder;
    EXPECT_EQ(builder.versions().list().size(), 9u);
    EXPECT_FALSE(builder.publish().has_value());
}

TEST(MoqIetfAdapter, RoutesRepliesToTheRequestThatAskedAndEndsOnShutdown) {
    using namespace rez_adu::ietf::adapter;
    transport::rt::Runtime rt;
    auto control = std::make_unique<ControlStreamAdapter>(2, rez_adu::ietf::control::Control(std::nullopt, true));
    VirtualStream mine = control->open();
    // Our SUBSCRIBE (request id 4) goes out once complete and installs the route.
    auto sub = SharedBytes::copyOf(std::span<const uint8_t>(hex({0x03, 0x00, 0x01}).data(), 3));
    ASSERT_EQ(*runTask(rt, mine.send->write(sub)), 3u);
    EXPECT_TRUE(mine.send->registrationPending());
    auto rest = SharedBytes::copyOf(std::span<const uint8_t>(hex({0x04}).data(), 1));
    ASSERT_TRUE(runTask(rt, mine.send->write(rest)));
    EXPECT_FALSE(mine.send->registrationPending());

    // The peer's REQUEST_OK for 4, an unknown type, then the end.
    std::deque<ScriptedRecv::Step> script{hex({0x07, 0x00, 0x02, 0x04, 0x00}), hex({0x3F, 0x00, 0x00})};
    rez_adu::coding::reader::Reader wire(std::make_unique<ScriptedRecv>(std::move(script)),
                                         rez_adu::ietf::version::Version::Draft16);
    auto ended = runTask(rt, control->run(wire));
    EXPECT_EQ(ended.error(), Error(Error::Kind::UnexpectedMessage));
    rez_adu::coding::reader::Reader reply(std::move(mine.recv), rez_adu::ietf::version::Version::Draft16);
    auto framed = runTask(rt, reply.read_exact(5));
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->toVector(), hex({0x07, 0x00, 0x02, 0x04, 0x00}));
    EXPECT_TRUE(runTask(rt, reply.closed()));  // shutdown ended the route

    // The route map is empty after shutdown, and registering installs nothing.
    auto [tx, rx] = transport::rt::unbounded_channel<SharedBytes>();
    OutgoingRegistration::register_route(OutgoingRegistration(std::move(tx), control->shared(), 2), 9);
    EXPECT_TRUE(control->shared()->outgoing.empty());

    // try_parse needs the whole message, and then the request id.
    OutgoingRegistration r(transport::rt::unbounded_channel<SharedBytes>().first, control->shared(), 2);
    EXPECT_FALSE(*r.try_parse());
    r.buffer().append(hex({0x03, 0x00, 0x00}));
    EXPECT_EQ(r.try_parse().error().text(), "short buffer");
    EXPECT_EQ(encode_raw(0x40, 0, SharedBytes(), 2).toVector(), hex({0x40, 0x40, 0x00, 0x00}));
}
