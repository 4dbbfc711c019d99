#!/usr/bin/env python3
"""Draws and plays the game's own data files into the program folder's data\\
folder: every picture, animation and sound that the board, its dialogs and
the sound manager load by name.

    make_data.py --out <program folder> [--stamp FILE] [--sheet PNG]

--sheet also writes a contact sheet of every picture (and a mock-up of a
board in play) for looking at them; it is not part of the program folder.
Everything is drawn or synthesised here; nothing is read in but Debian's
fonts.
"""
import argparse
import importlib.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

if importlib.util.find_spec("PIL") is None:
    raise SystemExit("make_data: Python's imaging library is missing (Debian's python3-pil; scripts/setup.sh "
                     "installs it)")

import digits  # noqa: E402
import paint  # noqa: E402
import pieces  # noqa: E402
import scenery  # noqa: E402
import sounds  # noqa: E402

# Frame delays in hundredths of a second, as close as a GIF can hold the
# milliseconds the game sets on loading (it sets them itself either way).
REVERSE_DELAYS = [25] * 8 + [100]
CYCLONE_DELAY = 15
OVER_DELAY = 15
BOMB_DELAY = 2
FLIP_DELAYS = [4] * 7  # Delay1 35 ms for the first frame, Delay2 40 ms for the others


def pictures():
    """(file name, bytes, RGBA picture or list of frames for the sheet) of every picture."""
    out = []

    def png(name, picture, alpha=True):
        out.append((name, paint.png_bytes(picture, alpha), picture))

    def gif(name, data, frames):
        out.append((name, data, frames))

    png("yellow.png", scenery.frame_picture(), alpha=False)
    png("back.png", pieces.back_tile())
    png("sback.png", pieces.back_tile(pieces.SMALL_CELL))
    png("chessfg.png", pieces.faces_strip())
    reverse = pieces.reverse_frames()
    gif("reverse.gif", paint.keyed_gif(reverse, pieces.EDGE, REVERSE_DELAYS), reverse)
    cyclone = pieces.cyclone_frames()
    gif("cyclone.gif", paint.keyed_gif(cyclone, pieces.EDGE, [CYCLONE_DELAY] * len(cyclone)), cyclone)
    stone = pieces.stone_frames()
    gif("over.gif", paint.keyed_gif(stone, pieces.EDGE, [OVER_DELAY] * len(stone)), stone)
    bomb = pieces.bomb_frames()
    gif("bomb.gif", paint.opaque_gif(bomb, [BOMB_DELAY] * len(bomb)), bomb)
    for kind in range(4):
        flip = pieces.flip_frames(kind)
        gif("chessgo%d.gif" % kind, paint.keyed_gif(flip, pieces.EDGE, FLIP_DELAYS), flip)
        back = pieces.turn_back_frames(kind)
        gif("chessreturn%d.gif" % kind, paint.keyed_gif(back, pieces.EDGE, FLIP_DELAYS), back)
    png("bg.png", scenery.background())
    png("progress.png", scenery.progress_bar(), alpha=False)
    png("redpro.png", scenery.danger_bar(), alpha=False)
    png("hpro.png", scenery.progress_column())
    for name in ("score", "smallscore", "plus", "num", "num2"):
        png(name + ".png", digits.digit_strip(name))
    png("overframe.png", pieces.end_frame())
    png("ready.png", scenery.ready_mark())
    png("sready.png", scenery.small_ready_mark())
    png("gameover.png", scenery.out_mark())
    png("sgameover.png", scenery.small_out_mark())
    png("warn.png", scenery.warning_banner())
    png("arrow.png", scenery.hint_arrow())
    png("order.png", scenery.medals())
    png("startdlg.png", scenery.start_dialog())
    png("start.png", scenery.start_button())
    # The add-row dialog asks for its background under this very name.
    png("addrowdlg.PNG", scenery.add_row_dialog())
    png("addrow.png", scenery.add_row_button())
    png("resultdlg0.png", scenery.result_dialog(False))
    png("resultdlg1.png", scenery.result_dialog(True))
    png("close.png", scenery.continue_button())
    png("exit.png", scenery.exit_button())
    return out


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="the program folder; the files go into its data folder")
    parser.add_argument("--stamp", help="a file written when every data file is in place")
    parser.add_argument("--sheet", help="also write a contact sheet of the pictures to this PNG")
    args = parser.parse_args()

    folder = os.path.join(args.out, "data")
    os.makedirs(folder, exist_ok=True)
    names = []
    drawn = pictures()
    for name, data, _ in drawn:
        write(os.path.join(folder, name), data)
        names.append(name)
    for name, data in sounds.sounds():
        write(os.path.join(folder, name), data)
        names.append(name)
    if args.sheet:
        import sheet
        sheet.contact_sheet(drawn).save(args.sheet)
    if args.stamp:
        with open(args.stamp, "w") as stamp:
            stamp.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
