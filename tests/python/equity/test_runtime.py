"""fc_equity inside a running interpreter: the lock is released during the
computation, threads compute in parallel, hostile input never crashes, failing
calls leak nothing, and a forked child samples its own stream."""
import gc
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fc_equity  # noqa: E402

EQ = fc_equity.plo_double_board_equity
SIX = [["Ah", "Ad", "Kc", "Qs"], ["9h", "8h", "7c", "6c"], ["2s", "3s", "4d", "5d"],
       ["Jh", "Jd", "Tc", "9c"], ["Ks", "Kd", "Qh", "Qd"], ["7s", "7d", "6s", "5s"]]
SEATS = [1, 2, 3, 4, 5, 6]


class Raising:
    """A sequence whose iteration fails part-way."""

    def __init__(self, exc):
        self.exc = exc

    def __len__(self):
        return 4

    def __getitem__(self, i):
        if i == 2:
            raise self.exc
        if i >= 4:
            raise IndexError
        return "Ah"


class BadIndex:
    def __index__(self):
        raise RuntimeError("no index")


class StrSubclass(str):
    pass


class Lock(unittest.TestCase):
    def test_other_threads_run_during_the_computation(self):
        # With a very long switch interval the interpreter hands the lock over
        # only when its holder releases it, so the ticker can count only while
        # the call has the lock released.
        ticks = 0
        done = False
        go = threading.Event()

        def ticker():
            nonlocal ticks
            go.wait()
            while not done:
                ticks += 1
                time.sleep(0)

        previous = sys.getswitchinterval()
        thread = threading.Thread(target=ticker)
        thread.start()
        sys.setswitchinterval(30.0)
        try:
            go.set()
            EQ(SIX, SEATS, [[], []], [], 100000)
            done = True
        finally:
            done = True
            sys.setswitchinterval(previous)
            thread.join()
        self.assertGreater(ticks, 0)

    def test_parallel_calls_give_the_exact_results(self):
        turn = [["2c", "3d", "Jc", "Ts"], ["2d", "4h", "9d", "8s"]]
        expected = fc_equity.plo_double_board_equity_detail(SIX, SEATS, turn)
        results = []

        def worker():
            for _ in range(20):
                results.append(fc_equity.plo_double_board_equity_detail(SIX, SEATS, turn))

        threads = [threading.Thread(target=worker) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(results), 80)
        self.assertTrue(all(r == expected for r in results))


BAD_CALLS = [
    lambda: EQ([Raising(ValueError("boom"))], [1], [[], []]),
    lambda: EQ([Raising(TypeError("boom"))], [1], [[], []]),
    lambda: EQ(Raising(KeyError("k")), [1], [[], []]),
    lambda: EQ([["Ah", "Kd", "\ud800", "2c"]], [1], [[], []]),  # a lone surrogate cannot be UTF-8
    lambda: EQ([["Ah", "Kd", StrSubclass("Qs"), "2c"]], [BadIndex()], [[], []]),
    lambda: EQ([], [], [[], []], [], BadIndex()),
    lambda: EQ([["Ah"] * 4], [10 ** 100], [[], []]),
    lambda: EQ([["Ah"] * 4] * 3, [1, 2], [[], []]),
    lambda: EQ([["A" * 10000] * 4], [1], [[], []]),
    lambda: EQ([["\x00\x00"] * 4], [1], [[], []]),
    lambda: EQ([["Ah", "Kd", "Qs", "2c"]], [1], [["Ah"] * 7, []]),
    lambda: EQ([["Ah", "Kd", "Qs", "2c"]], [1], [[], []], iter(["Ah"])),
    lambda: EQ([[]] * 100, list(range(100)), [[], []]),
    lambda: EQ(*([[]] * 9)),
    lambda: EQ([], [], [[], []], **{"dead_cards": [], "simulations": 1, "hands": []}),
    lambda: EQ(hands=[], seat_ids=[], boards=[[], []], dead_cards=[b"Ah"]),
]


class Robustness(unittest.TestCase):
    def test_bad_input_raises_and_never_crashes(self):
        for i, call in enumerate(BAD_CALLS):
            with self.subTest(case=i):
                with self.assertRaises(Exception):
                    call()
        # Errors of other kinds than TypeError pass unchanged.
        with self.assertRaises(ValueError) as caught:
            BAD_CALLS[0]()
        self.assertEqual(str(caught.exception), "boom")
        with self.assertRaises(TypeError) as caught:
            BAD_CALLS[1]()
        self.assertEqual(str(caught.exception), "argument 'hands': boom")
        with self.assertRaises(UnicodeEncodeError):
            BAD_CALLS[3]()

    def test_failing_calls_leave_memory_flat(self):
        def churn(rounds):
            for _ in range(rounds):
                for call in BAD_CALLS:
                    try:
                        call()
                    except Exception:
                        pass

        def rss_kib():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024

        churn(200)  # warm every path and the allocators
        gc.collect()
        blocks, rss = sys.getallocatedblocks(), rss_kib()
        churn(2000)
        gc.collect()
        # A leaked reference per failing call would leave tens of thousands
        # of blocks behind.
        self.assertLess(sys.getallocatedblocks() - blocks, 1000)
        self.assertLess(rss_kib() - rss, 8 * 1024)


class Fork(unittest.TestCase):
    @unittest.skipUnless(hasattr(os, "fork"), "needs fork")
    def test_child_samples_its_own_stream(self):
        hands = [["Ah", "Ad", "Kc", "Qs"], ["9h", "8h", "7c", "6c"]]
        EQ(hands, [1, 2], [[], []])  # the parent's generator is seeded here
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(read_end)
                os.write(write_end, repr(EQ(hands, [1, 2], [[], []])).encode())
            finally:
                os._exit(0)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            child = f.read()
        os.waitpid(pid, 0)
        parent = repr(EQ(hands, [1, 2], [[], []]))
        self.assertTrue(child.startswith("{1: "))
        self.assertNotEqual(child, parent)


if __name__ == "__main__":
    unittest.main()
