"""The auto-player's pair choice, cell geometry and what it learns from its
own client's board updates, against a board that the table records' board
rules (tablerecords.compute_window, window_changes) move as a client does."""

import os
import random
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import autoplay as ap  # noqa: E402
import tablerecords as tr  # noqa: E402


class SimulatedClient:
    """A client's own board: its grid, offset and the window it sent last;
    each completed change yields the update that the client would send."""

    def __init__(self, cells):
        self.cells = list(cells)
        self.offset = tr.START_OFFSET
        self.sent = tr.compute_window(self.cells, self.offset)
        self.progress = 0

    def window_value(self, col, w):
        return self.sent[tr.WINDOW_ROWS * col + w]

    def _update(self):
        new = tr.compute_window(self.cells, self.offset)
        changes = tr.window_changes(self.sent, new)
        self.sent = new
        return ap.BoardUpdate(2, self.progress, self.offset, changes)

    def rise(self):
        self.offset -= tr.CELL
        return self._update()

    def clear(self, a, b):
        rows = {}
        for col, w in (a, b):
            rows.setdefault(col, []).append(tr.grid_row(self.offset, w))
        for col, rs in rows.items():
            column = self.cells[tr.ROWS * col:tr.ROWS * (col + 1)]
            for r in sorted(rs, reverse=True):
                del column[r]
            column = [tr.EMPTY] * len(rs) + column
            self.cells[tr.ROWS * col:tr.ROWS * (col + 1)] = column
        self.progress += 60
        return self._update()


def board(seed, kinds=4):
    return tr.seed_fill(seed, kinds)


class GeometryTest(unittest.TestCase):
    def test_cell_centres(self):
        cases = [  # (column, window row) -> centre in the board window
            ((0, 0), (299, 185)),
            ((6, 0), (647, 185)),
            ((0, 7), (299, 591)),
            ((6, 7), (647, 591)),
            ((3, 4), (473, 417)),
        ]
        for cell, centre in cases:
            with self.subTest(cell=cell):
                self.assertEqual(ap.cell_point(*cell), centre)
                x, y = centre
                self.assertTrue(0 <= x < ap.BOARD_WINDOW[0] and ap.BAND_TOP <= y < ap.BAND_BOTTOM)

    def test_no_cell_outside_the_window(self):
        for cell in [(-1, 0), (7, 0), (0, -1), (0, 8)]:
            with self.subTest(cell=cell):
                with self.assertRaises(ValueError):
                    ap.cell_point(*cell)

    def test_grid_rows_of_window_rows(self):
        cases = [(388, 4, 0), (388, 7, 3), (388, 0, -4), (330, 3, 0), (330, 7, 4), (388 - 58 * 10, 0, 6)]
        for offset, w, g in cases:
            with self.subTest(offset=offset, w=w):
                self.assertEqual(ap.grid_row(offset, w), g)
                self.assertEqual(ap.grid_row(offset, w), tr.grid_row(offset, w))

    def test_buttons_lie_inside_their_dialogs(self):
        for size, point in [(ap.START_DIALOG, ap.START_BUTTON), (ap.ADD_ROW_DIALOG, ap.ADD_ROW_BUTTON),
                            (ap.RESULT_DIALOG_SIZES[0], ap.CONTINUE_BUTTON),
                            (ap.RESULT_DIALOG_SIZES[0], ap.EXIT_BUTTON)]:
            with self.subTest(size=size, point=point):
                self.assertTrue(0 <= point[0] < size[0] and 0 <= point[1] < size[1])


class ParseUpdateTest(unittest.TestCase):
    def packed(self, n, progress, offset, changes, extra=b''):
        head = struct.pack('<4i', 5, 3, 7, 2) + struct.pack('<3i', n, progress, offset)
        return head + b''.join(struct.pack('<3i', *c) for c in changes) + extra

    def test_reads_header_and_changes(self):
        update = ap.parse_board_update(self.packed(2, 60, 330, [(0, 3, 1), (6, 7, -1)]))
        self.assertEqual((update.seat, update.progress, update.offset), (2, 60, 330))
        self.assertEqual(update.changes, [(0, 3, 1), (6, 7, -1)])

    def test_refuses_what_breaks_the_layout(self):
        cases = {
            'short': self.packed(0, 0, 388, [])[:20],
            'count against size': self.packed(3, 0, 388, [(0, 0, 1)]),
            'ragged tail': self.packed(1, 0, 388, [(0, 0, 1)], b'\0\0'),
            'offset off the grid': self.packed(1, 0, 387, [(0, 0, 1)]),
            'offset below the start': self.packed(1, 0, 446, [(0, 0, 1)]),
            'column 7': self.packed(1, 0, 388, [(7, 0, 1)]),
            'window row 8': self.packed(1, 0, 388, [(0, 8, 1)]),
            'value 6': self.packed(1, 0, 388, [(0, 0, 6)]),
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    ap.parse_board_update(data)


class ChoosePairTest(unittest.TestCase):
    def test_highest_equal_pair_first(self):
        known = {(0, 7): 1, (1, 7): 1, (2, 5): 3, (5, 6): 3, (6, 7): 0}
        self.assertEqual(ap.choose_pair(known), ((2, 5), (5, 6)))

    def test_special_tiles_and_empty_cells_are_never_chosen(self):
        known = {(0, 4): 4, (1, 4): 4, (2, 4): 5, (3, 4): 5, (4, 4): -1, (5, 4): -1}
        self.assertIsNone(ap.choose_pair(known))

    def test_refused_pair_is_not_tried_again(self):
        known = {(0, 4): 2, (1, 4): 2, (2, 6): 2}
        refused = {frozenset({(0, 4), (1, 4)})}
        self.assertEqual(ap.choose_pair(known, refused), ((0, 4), (2, 6)))

    def test_no_pair_without_two_of_a_kind(self):
        self.assertIsNone(ap.choose_pair({(0, 4): 0, (1, 4): 1, (2, 4): 2, (3, 4): 3}))


class KnowledgeTest(unittest.TestCase):
    def assert_agrees(self, knowledge, client, want_all=False):
        for col in range(tr.COLS):
            for w in range(tr.WINDOW_ROWS):
                seen = knowledge.value_at(col, w)
                if seen is not None or want_all:
                    self.assertEqual(seen, client.window_value(col, w), 'cell (%d, %d)' % (col, w))

    def test_fresh_board_knows_its_empty_rows_only(self):
        knowledge = ap.BoardKnowledge()
        self.assertEqual(set(knowledge.known_cells().values()), {-1})
        self.assertEqual(len(knowledge.known_cells()), 28)

    def test_first_rise_shows_the_whole_window(self):
        for seed in (1, 2, 77, 4096, 31337):
            with self.subTest(seed=seed):
                client = SimulatedClient(board(seed))
                knowledge = ap.BoardKnowledge()
                self.assertTrue(knowledge.observe(client.rise()))
                self.assert_agrees(knowledge, client, want_all=True)

    def test_equal_runs_in_a_column_are_learned_from_unchanged_entries(self):
        cells = [0] * (tr.COLS * tr.ROWS)   # every tile alike: a rise changes only window row 3
        client = SimulatedClient(cells)
        knowledge = ap.BoardKnowledge()
        update = client.rise()
        self.assertEqual(sorted({row for _c, row, _v in update.changes}), [3])
        knowledge.observe(update)
        self.assert_agrees(knowledge, client, want_all=True)

    def test_cleared_pair_is_followed_through_the_fall(self):
        rng = random.Random(5)
        for seed in (3, 9, 12):
            with self.subTest(seed=seed):
                client = SimulatedClient(board(seed))
                knowledge = ap.BoardKnowledge()
                knowledge.observe(client.rise())
                for _ in range(12):
                    pair = ap.choose_pair(knowledge.known_cells())
                    if pair is None or rng.random() < 0.2:
                        self.assertTrue(knowledge.observe(client.rise(), None))
                    else:
                        self.assertTrue(knowledge.observe(client.clear(*pair), list(pair)))
                        self.assertTrue(knowledge.cleared_last)
                    self.assert_agrees(knowledge, client, want_all=True)

    def test_expected_clear_that_did_not_happen_is_explained_by_a_rise(self):
        client = SimulatedClient(board(21))
        knowledge = ap.BoardKnowledge()
        knowledge.observe(client.rise())
        pair = ap.choose_pair(knowledge.known_cells())
        self.assertIsNotNone(pair)
        self.assertTrue(knowledge.observe(client.rise(), list(pair)))
        self.assertFalse(knowledge.cleared_last)
        self.assert_agrees(knowledge, client, want_all=True)

    def test_update_it_cannot_explain_starts_it_again_from_that_update(self):
        client = SimulatedClient(board(8))
        knowledge = ap.BoardKnowledge()
        knowledge.observe(client.rise())
        known = knowledge.value_at(0, 3)
        forged = ap.BoardUpdate(2, 0, client.offset, [(0, 3, (known + 1) % 4)])
        self.assertFalse(knowledge.observe(forged))
        self.assertEqual(knowledge.value_at(0, 3), (known + 1) % 4)
        self.assertIsNone(knowledge.value_at(1, 4))

    def test_rises_up_to_the_top_row_keep_every_cell_known(self):
        client = SimulatedClient(board(2))
        knowledge = ap.BoardKnowledge()
        for _ in range(4):
            self.assertTrue(knowledge.observe(client.rise()))
        self.assertEqual(knowledge.offset, 388 - 4 * 58)
        self.assert_agrees(knowledge, client, want_all=True)
        self.assertEqual(knowledge.top_window_row(), 0)


if __name__ == '__main__':
    unittest.main()
