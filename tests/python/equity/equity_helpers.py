"""Shared helpers of the fc_equity tests: short call forms and an exact
enumeration oracle built on single complete-board calls."""
import itertools

import fc_equity

# The deck in the module's order: values ascending, suits s, h, d, c.
DECK = [v + s for v in "23456789TJQKA" for s in "shdc"]


def cards(text):
    return text.split() if text else []


def detail(hands, boards, dead="", simulations=2000, seats=None):
    seats = seats if seats is not None else list(range(1, len(hands) + 1))
    return fc_equity.plo_double_board_equity_detail(
        [cards(h) for h in hands], seats, [cards(b) for b in boards], cards(dead), simulations)


def credit_of(percent):
    """The unit credit behind one runout's percent (0, 1, 1/2, 1/3, ...)."""
    return 0.0 if percent == 0 else 1.0 / round(100.0 / percent)


def runouts(hands, boards, dead=""):
    """Every runout of both boards, in the module's enumeration order."""
    board0, board1 = cards(boards[0]), cards(boards[1])
    used = set(cards(dead)) | set(board0) | set(board1)
    for h in hands:
        used |= set(cards(h))
    remaining = [c for c in DECK if c not in used]
    k0, k1 = 5 - len(board0), 5 - len(board1)
    for pick0 in itertools.combinations(range(len(remaining)), k0):
        chosen = set(pick0)
        rest = [c for i, c in enumerate(remaining) if i not in chosen]
        for pick1 in itertools.combinations(range(len(rest)), k1):
            yield (board0 + [remaining[i] for i in pick0], board1 + [rest[i] for i in pick1])


def enumerate_exactly(hands, boards, dead=""):
    """Board percents summed runout by runout as the module does, from one
    complete-board call per runout; distinct seat ids 1..n."""
    seats = list(range(1, len(hands) + 1))
    totals = [dict.fromkeys(seats, 0.0), dict.fromkeys(seats, 0.0)]
    count = 0
    for board0, board1 in runouts(hands, boards, dead):
        _, p0, p1 = fc_equity.plo_double_board_equity_detail(
            [cards(h) for h in hands], seats, [board0, board1])
        for s in seats:
            totals[0][s] += credit_of(p0[s])
            totals[1][s] += credit_of(p1[s])
        count += 1
    return count, [{s: t / count * 100.0 for s, t in board.items()} for board in totals]
