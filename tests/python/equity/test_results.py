"""fc_equity's results: exact values on complete boards and on enumerated
runouts, the enumeration limit, and the sampler against a full enumeration."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fc_equity  # noqa: E402
from equity_helpers import DECK, cards, detail, enumerate_exactly  # noqa: E402

THIRD = 1.0 / 3.0 / 1.0 * 100.0


class CompleteBoards(unittest.TestCase):
    # hands, [board 0, board 1], expected board-0 and board-1 percents
    CASES = {
        "scoop": (["Ah Ad Kc Qs", "7h 2d 3c 4s"], ["As Ac 9d 8h 2c", "Kd Ks 5h 9c Jd"],
                  {1: 100.0, 2: 0.0}, {1: 100.0, 2: 0.0}),
        "straight flush, then a split broadway": (
            ["Ah Kh 2c 3d", "As Kd 4c 5d"], ["Qh Jh Th 7s 6c", "Qs Jc Td 8h 8d"],
            {1: 100.0, 2: 0.0}, {1: 50.0, 2: 50.0}),
        "three-way tie on both boards": (
            ["Ah Kd 4c 5c", "As Kc 6h 7h", "Ac Kh 8d 9s"], ["Qd Jc Th 2s 3d", "Qh Js Tc 2d 3c"],
            {1: THIRD, 2: THIRD, 3: THIRD}, {1: THIRD, 2: THIRD, 3: THIRD}),
        # Nines and eights win board 0; on board 1 the paired deuces give
        # aces-up the better two pair.
        "counterfeited two pair": (
            ["9h 8h 3d 4s", "As Ad Jh Qd"], ["9c 8d 2s 5h Kd", "9s 8c 2h 2c Kc"],
            {1: 100.0, 2: 0.0}, {1: 0.0, 2: 100.0}),
        # A royal board: only two hand cards play, so no hand holds the
        # board's straight flush and the small pair wins.
        "must use two hand cards": (
            ["2c 2d 3c 3d", "9s 7s 4d 5c"], ["Ah Kh Qh Jh Th", "Ks 9d 5s 2s Jd"],
            {1: 100.0, 2: 0.0}, {1: 0.0, 2: 100.0}),
        # The six-card hand's flush needs its last two cards; the other hand
        # makes the six-high straight on board 1.
        "six-card hand": (
            ["2c 7d 9h Jc Ks Qs", "Ad Kd 3c 4h"], ["As 8s 4s 3d Kc", "2h 5c 9c Td 6d"],
            {1: 100.0, 2: 0.0}, {1: 0.0, 2: 100.0}),
        "wheel and broadway": (
            ["4s 5d Jh Jd", "Ad Ks 7h 8h"], ["Ac 2d 3h Kc 9s", "Qd Jc Td 3s 2c"],
            {1: 100.0, 2: 0.0}, {1: 0.0, 2: 100.0}),
    }

    def test_cases(self):
        for name, (hands, boards, expect0, expect1) in self.CASES.items():
            with self.subTest(name):
                share, board0, board1 = detail(hands, boards)
                self.assertEqual(board0, expect0)
                self.assertEqual(board1, expect1)
                self.assertEqual(share, {s: (expect0[s] + expect1[s]) * 0.5 for s in expect0})

    def test_must_use_two_with_the_lone_spade(self):
        # Hand 1 holds As 7d 7c 2h against four spades: without the rule it
        # would hold the nut flush.
        share, board0, board1 = detail(["As 7d 7c 2h", "Kd Kc 3h 4h"], ["Qs 9s 5s 2s Jd", "Qs 9s 5s 2s Jd"])
        self.assertEqual(board0, {1: 0.0, 2: 100.0})

    def test_repeated_cards_are_accepted(self):
        share, _, _ = detail(["Ah Ah Kd Kc", "Ah 2d 3c 4s"], ["Ah Kh 9d 8h 2c", "Ah Ks 5h 9c Jd"], dead="Ah Ah")
        self.assertAlmostEqual(sum(share.values()), 100.0, places=9)
        self.assertEqual(share[1], 100.0)

    def test_simulations_play_no_part(self):
        hands, boards = ["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["As Ac 9d 8h 2c", "Kd Ks 5h 9c Jd"]
        self.assertEqual(detail(hands, boards, simulations=0), detail(hands, boards, simulations=10 ** 12))


class EnumeratedRunouts(unittest.TestCase):
    def assert_exact(self, hands, boards, dead="", runouts=None):
        count, (oracle0, oracle1) = enumerate_exactly(hands, boards, dead)
        if runouts is not None:
            self.assertEqual(count, runouts)
        share, board0, board1 = detail(hands, boards, dead)
        self.assertEqual(board0, oracle0)
        self.assertEqual(board1, oracle1)
        self.assertEqual(share, {s: (oracle0[s] + oracle1[s]) * 0.5 for s in oracle0})
        self.assertEqual(detail(hands, boards, dead, simulations=1), (share, board0, board1))
        return share, board0, board1

    def test_two_hands_on_the_turn(self):
        self.assert_exact(["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["2c 3d Jh Ts", "2s 3h Jd Tc"], runouts=1260)

    def test_ties_summed_in_enumeration_order(self):
        # Mostly three-way splits of broadway: thirds summed in order.
        _, board0, _ = self.assert_exact(["Ah Kd 4c 5c", "As Kc 6h 7h", "Ac Kh 8d 9s"],
                                         ["Qd Jc Th 2s", "Qh Js Tc 3d"], runouts=992)
        self.assertNotIn(board0[1], (0.0, 100.0))

    def test_six_hands_on_the_turn(self):
        hands = ["Ah Ad Kc Qs", "9h 8h 7c 6c", "2s 3s 4d 5d", "Jh Jd Tc 9c", "Ks Kd Qh Qd", "7s 7d 6s 5s"]
        self.assert_exact(hands, ["2c 3d Jc Ts", "2d 4h 9d 8s"], runouts=380)

    def test_one_board_complete(self):
        self.assert_exact(["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["2c 3d Jh Ts 4c", "2s 3h Jd Tc"], runouts=35)

    def test_dead_cards_leave_the_deck(self):
        hands, boards = ["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["2c 3d Jh Ts 4c", "2s 3h Jd Tc"]
        live = detail(hands, boards)
        dead = self.assert_exact(hands, boards, dead="8d 5s", runouts=33)
        self.assertNotEqual(dead, live)
        # A dead card already in a hand or on a board changes nothing.
        self.assertEqual(detail(hands, boards, dead="Ah 2c Tc"), live)

    def test_enumeration_limit(self):
        hands, boards = ["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["2c 3d Jh", "2s 3h Jd Tc"]
        used = set(cards(" ".join(hands + boards)))
        spare = [c for c in DECK if c not in used]
        # 19 unseen cards: C(19,2) x 17 = 2907 runouts, enumerated.
        self.assert_exact(hands, boards, dead=" ".join(spare[:18]), runouts=2907)
        # 20 unseen cards: 3420 runouts, sampled; with no samples all zero.
        self.assertEqual(detail(hands, boards, " ".join(spare[:17]), simulations=0),
                         ({1: 0.0, 2: 0.0}, {1: 0.0, 2: 0.0}, {1: 0.0, 2: 0.0}))

    def test_too_few_cards_to_deal(self):
        spare = " ".join(DECK[:40])  # with the hands, 8 unseen cards for 10 places
        hands = ["Ah Ad Kc Qs", "9h 8h 7c 6c"]
        zero = {1: 0.0, 2: 0.0}
        self.assertEqual(detail(hands, ["", ""], dead=spare), (zero, zero, zero))
        self.assertEqual(fc_equity.plo_double_board_equity([cards(h) for h in hands], [1, 2], [[], []],
                                                           cards(spare)), zero)


class Sampler(unittest.TestCase):
    def test_sampled_results_match_the_full_enumeration(self):
        # Board 0 on the flop, board 1 on the turn: 666 x 35 = 23,310 runouts,
        # above the enumeration limit, so the module samples.
        hands, boards = ["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["2c 3d Jh", "2s 3h Jd Tc"]
        count, exact = enumerate_exactly(hands, boards)
        self.assertEqual(count, 23310)
        samples = 200000
        share, board0, board1 = detail(hands, boards, simulations=samples)
        for sampled, truth in ((board0, exact[0]), (board1, exact[1])):
            for seat, p in truth.items():
                # Credits lie in [0, 1], so their variance is at most p(1-p).
                q = p / 100.0
                tolerance = 5 * 100.0 * math.sqrt(q * (1 - q) / samples) + 1e-9
                self.assertLess(abs(sampled[seat] - p), tolerance, f"seat {seat}: {sampled[seat]} vs {p}")
        for seat in share:
            self.assertEqual(share[seat], (board0[seat] + board1[seat]) * 0.5)
        self.assertAlmostEqual(sum(board0.values()), 100.0, places=9)

    def test_samples_differ_between_calls(self):
        hands, boards = ["Ah Ad Kc Qs", "9h 8h 7c 6c"], ["", ""]
        results = {tuple(sorted(detail(hands, boards)[0].items())) for _ in range(5)}
        self.assertGreater(len(results), 1)


if __name__ == "__main__":
    unittest.main()
