"""fc_equity's Python surface: attributes, argument binding, conversion
errors, validation order and result shapes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fc_equity  # noqa: E402
from equity_helpers import detail  # noqa: E402

EQ = fc_equity.plo_double_board_equity
DETAIL = fc_equity.plo_double_board_equity_detail
HAND_A = ["Ah", "Ad", "Kc", "Qs"]
HAND_B = ["9h", "8h", "7c", "6c"]
TURN = [["2c", "3d", "Jh", "Ts"], ["2s", "3h", "Jd", "Tc"]]


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class ModuleAttributes(unittest.TestCase):
    def test_names_version_and_docs(self):
        self.assertEqual(fc_equity.__name__, "fc_equity")
        self.assertEqual(fc_equity.__version__, "0.4.0")
        self.assertEqual(fc_equity.__all__,
                         ["plo_double_board_equity", "plo_double_board_equity_detail", "__version__"])
        self.assertEqual(fc_equity.__doc__, "")
        for f in (EQ, DETAIL):
            self.assertEqual(f.__module__, "fc_equity")
            self.assertEqual(f.__text_signature__,
                             "(hands, seat_ids, boards, dead_cards=..., simulations=2000)")
        self.assertIsNone(EQ.__doc__)
        self.assertEqual(DETAIL.__doc__,
                         "Same computation as `plo_double_board_equity`, returning\n"
                         "`(share, board0, board1)` \u2014 three `{seat_id: pct}` maps from ONE loop.\n"
                         "This is what the double-board equity badge draws (per-board cells) and\n"
                         "ranks on (share). See docs/DOUBLE_BOARD_EQUITY.md.")

    def test_reimport_gives_the_same_module(self):
        del sys.modules["fc_equity"]
        import fc_equity as again
        self.assertIs(again, fc_equity)
        sys.modules["fc_equity"] = fc_equity

    def test_sub_interpreter_is_refused(self):
        try:
            import _xxsubinterpreters as interpreters
        except ImportError:
            self.skipTest("no sub-interpreter module in this runtime")
        folder = os.path.dirname(fc_equity.__file__)
        interp = interpreters.create()
        try:
            with self.assertRaises(interpreters.RunFailedError) as caught:
                interpreters.run_string(interp, f"import sys; sys.path.insert(0, {folder!r}); import fc_equity")
            self.assertIn("ImportError", str(caught.exception))
            self.assertIn("does not support sub-interpreters", str(caught.exception))
        finally:
            interpreters.destroy(interp)


class FailureTable(unittest.TestCase):
    def check(self, exc_type, message, *args, **kwargs):
        for f, name in ((EQ, "plo_double_board_equity"), (DETAIL, "plo_double_board_equity_detail")):
            with self.subTest(function=name, args=args, kwargs=kwargs):
                with self.assertRaises(exc_type) as caught:
                    f(*args, **kwargs)
                self.assertIs(type(caught.exception), exc_type)
                if message is not None:
                    self.assertEqual(str(caught.exception), message.replace("{f}", name))

    def test_binding(self):
        b = [[], []]
        self.check(TypeError, "{f}() takes from 3 to 5 positional arguments but 6 were given", [], [], b, [], 1, 2)
        self.check(TypeError, "{f}() got an unexpected keyword argument 'seats'", [], [], b, seats=[])
        self.check(TypeError, "{f}() got multiple values for argument 'hands'", [], [], b, hands=[])
        self.check(TypeError, "{f}() got multiple values for argument 'simulations'", [], [], b, [], 5, simulations=5)
        self.check(TypeError, "{f}() missing 1 required positional argument: 'boards'", [], [])
        self.check(TypeError, "{f}() missing 2 required positional arguments: 'seat_ids' and 'boards'", [])
        self.check(TypeError, "{f}() missing 3 required positional arguments: 'hands', 'seat_ids', and 'boards'")
        self.check(TypeError, "{f}() missing 2 required positional arguments: 'hands' and 'boards'", seat_ids=[])
        # The positional count is checked before the keywords.
        self.check(TypeError, "{f}() takes from 3 to 5 positional arguments but 6 were given",
                   1, 2, 3, 4, 5, 6, nope=1)

    def test_conversion(self):
        b = [[], []]
        str_message = "a str cannot be taken as a list"
        self.check(TypeError, f"argument 'hands': {str_message}", "AhAdKcQs", [], b)
        self.check(TypeError, f"argument 'hands': {str_message}", ["AhAdKcQs"], [1], b)
        self.check(TypeError, f"argument 'seat_ids': {str_message}", [], "12", b)
        self.check(TypeError, f"argument 'boards': {str_message}", [], [], "ab")
        self.check(TypeError, f"argument 'boards': {str_message}", [], [], ["", ""])
        self.check(TypeError, f"argument 'dead_cards': {str_message}", [], [], b, "Ah")
        self.check(TypeError, "argument 'hands': 'dict' object cannot be converted to 'Sequence'", {}, [], b)
        self.check(TypeError, "argument 'hands': 'set' object cannot be converted to 'Sequence'", [{"Ah"}], [1], b)
        self.check(TypeError, "argument 'hands': 'generator' object cannot be converted to 'Sequence'",
                   (h for h in [HAND_A]), [1], b)
        self.check(TypeError, "argument 'boards': 'int' object cannot be converted to 'Sequence'", [], [], 2)
        self.check(TypeError, "argument 'dead_cards': 'NoneType' object cannot be converted to 'Sequence'",
                   [], [], b, None)
        self.check(TypeError, "argument 'hands': 'int' object cannot be converted to 'str'", [["Ah", 5]], [1], b)
        self.check(TypeError, "argument 'boards': 'bytes' object cannot be converted to 'str'", [], [], [[b"Ah"], []])
        self.check(TypeError, "argument 'dead_cards': 'NoneType' object cannot be converted to 'str'",
                   [], [], b, [None])
        self.check(TypeError, "argument 'seat_ids': 'float' object cannot be interpreted as an integer",
                   [HAND_A], [1.0], b)
        self.check(TypeError, "argument 'seat_ids': 'str' object cannot be interpreted as an integer",
                   [HAND_A], ["1"], b)
        self.check(TypeError, "argument 'simulations': 'float' object cannot be interpreted as an integer",
                   [], [], b, [], 2.0)
        self.check(TypeError, "argument 'simulations': 'NoneType' object cannot be interpreted as an integer",
                   [], [], b, simulations=None)
        self.check(OverflowError, None, [HAND_A], [2 ** 63], b)
        self.check(OverflowError, None, [HAND_A], [-(2 ** 63) - 1], b)
        self.check(OverflowError, None, [], [], b, [], -1)
        self.check(OverflowError, None, [], [], b, [], 2 ** 64)
        # Overflow keeps the runtime's own message, without a prefix.
        with self.assertRaises(OverflowError) as caught:
            EQ([], [], b, [], -1)
        self.assertNotIn("argument", str(caught.exception))

    def test_validation_and_parsing(self):
        self.check(ValueError, "hands and seat_ids must have equal length", [HAND_A], [], [[], []])
        self.check(ValueError, "PLO requires exactly 2 boards", [HAND_A], [1], [[]])
        self.check(ValueError, "PLO requires exactly 2 boards", [], [], [[], [], []])
        # Lengths before boards, and both before parsing.
        self.check(ValueError, "hands and seat_ids must have equal length", [HAND_A], [1, 2], [[], [], []])
        self.check(ValueError, "PLO requires exactly 2 boards", [["xx"] * 4], [1], [[], [], []])
        self.check(ValueError, "hand 0 has 3 cards, expected 4..=6", [HAND_A[:3]], [1], [[], []])
        self.check(ValueError, "hand 1 has 7 cards, expected 4..=6", [HAND_A, HAND_A + HAND_B[:3]], [1, 2], [[], []])
        self.check(ValueError, "bad rank X in xx", [["xx"] + HAND_A[1:], HAND_A[:3]], [1, 2], [[], []])
        self.check(ValueError, "bad suit X in ax", [HAND_A], [1], [["ax"], []])
        self.check(ValueError, "bad card: 10hh", [HAND_A], [1], [[], ["Ah", "10hh"]])
        self.check(ValueError, "long card: Ahh", [HAND_A], [1], [[], ["Ah", "Ahh"]])
        self.check(ValueError, "empty card: ", [HAND_A], [1], [[], []], ["  "])
        self.check(ValueError, "short card: A", [HAND_A], [1], [[], []], ["A"])
        self.check(ValueError, "bad card: 10", [HAND_A], [1], [["10"], []])
        # Hands are parsed before the boards, the boards before the dead cards.
        self.check(ValueError, "short card: K", [HAND_A[:3] + ["K"]], [1], [["zz"], []], ["q"])
        self.check(ValueError, "bad rank Z in zz", [HAND_A], [1], [["zz"], ["yy"]], ["q"])

    def test_board_of_more_than_five_cards_is_refused(self):
        six = ["2c", "3c", "4c", "5c", "6c", "7c"]
        self.check(ValueError, "board 0 has 6 cards, expected 0..=5", [HAND_A, HAND_B], [1, 2], [six, []])
        self.check(ValueError, "board 1 has 6 cards, expected 0..=5", [HAND_A], [1], [[], six])


class Arguments(unittest.TestCase):
    def test_keywords_tuples_and_defaults(self):
        positional = EQ([HAND_A, HAND_B], [1, 2], TURN)
        self.assertEqual(EQ(hands=[HAND_A, HAND_B], seat_ids=[1, 2], boards=TURN), positional)
        self.assertEqual(EQ(boards=TURN, seat_ids=(1, 2), hands=(tuple(HAND_A), tuple(HAND_B))), positional)
        self.assertEqual(EQ([HAND_A, HAND_B], [1, 2], (tuple(TURN[0]), tuple(TURN[1])), (), 7), positional)
        self.assertEqual(EQ([HAND_A, HAND_B], [1, 2], TURN, dead_cards=[], simulations=Index(3)), positional)

    def test_empty_and_single_hands(self):
        self.assertEqual(EQ([], [], [[], []]), {})
        self.assertEqual(DETAIL([], [], [[], []]), ({}, {}, {}))
        self.assertEqual(EQ([HAND_A], [4], [[], []]), {4: 100.0})
        self.assertEqual(DETAIL([HAND_A], [4], [["Kd", "Ks", "Kh"], []], ["2c"], 0),
                         ({4: 100.0}, {4: 100.0}, {4: 100.0}))

    def test_seat_ids_are_integers_of_any_kind(self):
        result = EQ([HAND_A, HAND_B], [True, 7], TURN)
        self.assertEqual(sorted(result), [1, 7])
        self.assertTrue(all(type(k) is int for k in result))
        result = EQ([HAND_A, HAND_B], [Index(-(2 ** 63)), 2 ** 63 - 1], TURN)
        self.assertEqual(sorted(result), [-(2 ** 63), 2 ** 63 - 1])
        self.assertEqual(EQ([HAND_A, HAND_B], [1, 2], TURN, [], 2 ** 64 - 1), EQ([HAND_A, HAND_B], [1, 2], TURN))

    def test_result_shapes(self):
        share, board0, board1 = detail(["Ah Ad Kc Qs", "9h 8h 7c 6c", "2s 3s 4d 5d"], ["", "Ts 9s 2h"])
        for d in (share, board0, board1):
            self.assertEqual(sorted(d), [1, 2, 3])
            self.assertTrue(all(type(k) is int and type(v) is float for k, v in d.items()))
            self.assertTrue(all(0.0 <= v <= 100.0 for v in d.values()))
            self.assertAlmostEqual(sum(d.values()), 100.0, places=9)
        for seat in share:
            self.assertEqual(share[seat], (board0[seat] + board1[seat]) * 0.5)

    def test_detail_share_equals_plain_result_when_enumerated(self):
        hands = [HAND_A, HAND_B, ["2s", "3s", "4d", "5d"]]
        share, _, _ = DETAIL(hands, [1, 2, 3], TURN)
        self.assertEqual(EQ(hands, [1, 2, 3], TURN), share)


if __name__ == "__main__":
    unittest.main()
