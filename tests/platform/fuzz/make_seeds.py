#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

The seeds are real frames, blocks and texts from the unit tests, laid out as each target reads
its input (see fuzz_port.h for the header and events of the targets that play a device). Run it
again after changing a layout; the seeds are kept in the tree so that the fuzzers and the seed
replay test need no Python.

corpus/profile_fuzz/ is not written here: its seeds are the documents the profile code writes for
the blocks of the profile tests, plus two it refuses, kept as they are.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

SHORT, LONG = 0x00, 0x80   # header byte: 9- or 65-byte input reports
EXPLICIT = 0xFF            # header byte: the next byte is the input report length
NO_FLAGS = 0x00
RAISE_CANCEL = 0x04
WHOLE_REPORT = 0x00        # event: a report of the input report length follows
TIME_OUT = 0xC0
FAILURE = 0xE0


def reports(frame, length):
    """A frame cut into input reports as the reader sends them: report ID 0, zero fill."""
    per_report = length - 1
    out = []
    offset = 0
    while offset == 0 or offset < len(frame):
        chunk = frame[offset:offset + per_report]
        out.append(bytes([0]) + bytes(chunk) + bytes(per_report - len(chunk)))
        offset += per_report
    return out


def played(frame, length, *, header=None, flags=NO_FLAGS, tail=b""):
    """Port input: header, then each report of the frame as a whole-report event."""
    if header is None:
        header = bytes([SHORT if length == 9 else LONG])
    events = b"".join(bytes([WHOLE_REPORT]) + r for r in reports(frame, length))
    return header + bytes([flags]) + events + tail


# Frames from the unit tests.
SWIPE = bytes([0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59, 0x03, 0x25, 0x41, 0x42,
               0x42, 0x00, 0x4E, 0x00])
SWIPE_REFUSED_TRACKS = bytes([0x00, 0x06, 0x41, 0x4E, 0x01, 0x02, 0x03, 0x04])
IBUTTON = bytes([0x00, 0x06, 0x61, 0x59, 0x31, 0x32, 0x33, 0x34])
IBUTTON_REMOVED = bytes([0x00, 0x03, 0x61, 0x4E, 0x31])
REPLY_28 = bytes([0x00, 0x1C, 0x30, 0x59] + list(range(1, 27)))
REPLY_SHORT = bytes([0x00, 0x04, 0x30, 0x59, 0x41, 0x42])
LENGTH_ZERO = bytes([0x00, 0x00, 0x41, 0x59])
# Announces 3000 bytes, more than any caller can hold.
TOO_LONG = bytes([0x0B, 0xB6, 0x41, 0x59]) + bytes(range(60))

MSR_BLOCK = bytes([0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x58, 0x03, 0x07, 0x1F, 0x02,
                   0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64])
IBUTTON_BLOCK = (bytes([0x03, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x03, 0x4F, 0x55, 0x54]) + bytes(12)
                 + bytes([0x02, 0x01, 0x3C, 0x3C]) + bytes(13) + bytes([0x3E]) + bytes(14))


def word(value):
    return bytes([value >> 8, value & 0xFF])


SWIPE_SELECT, IBUTTON_SELECT, EITHER_SELECT = 0x00, 0x01, 0x02
NEXT_FRAME = b"".join(bytes([WHOLE_REPORT]) + r for r in reports(IBUTTON_REMOVED, 9))


def seeds():
    yield "report_descriptor_fuzz", {
        # A vendor-page reader with 8 and 64 data bytes each way, no report IDs.
        "vendor_reader_8": bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00,
                                  0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x09, 0x03,
                                  0x95, 0x08, 0x91, 0x02, 0xC0]),
        "vendor_reader_64": bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15,
                                   0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02,
                                   0x09, 0x03, 0x95, 0x40, 0x91, 0x02, 0xC0]),
        # A boot keyboard: modifier bits, a reserved byte, six key codes, five LEDs out.
        "boot_keyboard": bytes([0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29,
                                0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
                                0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05,
                                0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03,
                                0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05,
                                0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0]),
        # The same with a Report ID item.
        "numbered_reports": bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x09,
                                   0x02, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xC0]),
    }
    yield "settings_block_fuzz", {
        "msr_block": MSR_BLOCK,
        "ibutton_block": IBUTTON_BLOCK,
        "short_block": MSR_BLOCK[:9],
    }
    yield "frame_join_fuzz", {
        "reply_short_reports": word(2024) + played(REPLY_28, 9),
        "reply_long_report": word(2024) + played(REPLY_28, 65),
        "reply_fits_exactly": word(6) + played(REPLY_SHORT, 9),
        # A reply longer than the caller's room, all in one long report, then the next frame.
        "refused_in_first_report": word(20) + played(REPLY_28, 65, tail=NEXT_FRAME),
        "refused_over_reports": word(20) + played(REPLY_28, 9, tail=NEXT_FRAME),
        "too_long_for_any_caller": word(2024) + played(TOO_LONG, 65),
        "silent_mid_frame": word(2024) + played(REPLY_28, 9)[:2 + 2 * 10] + bytes([TIME_OUT]),
        "gone_mid_frame": word(2024) + played(REPLY_28, 9)[:2 + 10] + bytes([FAILURE]),
        "reports_of_3_bytes": word(2024) + played(REPLY_SHORT, 3, header=bytes([EXPLICIT, 3])),
        "reports_of_128_bytes": word(2024) + played(REPLY_28, 128, header=bytes([EXPLICIT, 128])),
        "short_read": word(2024) + bytes([SHORT, NO_FLAGS, 5, 0x00, 0x00, 0x04, 0x30, 0x59]),
        "cancelled": word(2024) + played(REPLY_28, 9, flags=RAISE_CANCEL),
    }
    yield "data_report_fuzz", {
        "swipe_short_reports": bytes([SWIPE_SELECT]) + played(SWIPE, 9),
        "swipe_long_report": bytes([SWIPE_SELECT]) + played(SWIPE, 65),
        "swipe_status_n": bytes([SWIPE_SELECT]) + played(SWIPE_REFUSED_TRACKS, 9),
        "ibutton_as_swipe": bytes([SWIPE_SELECT]) + played(IBUTTON, 9),
        "ibutton_removed_as_swipe": bytes([SWIPE_SELECT]) + played(IBUTTON_REMOVED, 9),
        "length_zero": bytes([SWIPE_SELECT]) + played(LENGTH_ZERO, 9),
        "ibutton_short_reports": bytes([IBUTTON_SELECT]) + played(IBUTTON, 9),
        "ibutton_long_report": bytes([IBUTTON_SELECT]) + played(IBUTTON, 65),
        "ibutton_removed": bytes([IBUTTON_SELECT]) + played(IBUTTON_REMOVED, 65),
        "swipe_as_ibutton": bytes([IBUTTON_SELECT]) + played(SWIPE, 9),
        "too_long": bytes([SWIPE_SELECT]) + played(TOO_LONG, 65),
        "cancelled": bytes([IBUTTON_SELECT]) + played(IBUTTON, 9, flags=RAISE_CANCEL),
        "either_swipe": bytes([EITHER_SELECT]) + played(SWIPE, 9),
        "either_ibutton": bytes([EITHER_SELECT]) + played(IBUTTON_REMOVED, 65),
        "either_reply": bytes([EITHER_SELECT]) + played(REPLY_SHORT, 9),
    }
    yield "raw_receive_fuzz", {
        "reply_then_silence": word(2048) + played(REPLY_28, 9),
        "reply_long_report": word(2048) + played(REPLY_28, 65),
        "buffer_full": word(10) + played(REPLY_28, 9),
        "two_frames": word(200) + played(SWIPE, 9, tail=NEXT_FRAME),
        "device_gone": word(200) + played(SWIPE, 9, tail=bytes([FAILURE])),
        "nothing_came": word(64) + bytes([SHORT, NO_FLAGS]),
    }
    yield "hex_input_fuzz", {
        "bytes": b"02 1A ff",
        "one_digit": b"0",
        "spaces": b"  5   a7 ",
        "too_long_piece": b"1 23 456 7",
        "not_hex": b"G1 zz",
        "console_line": b"00 03 30 59 41",
        "tab_inside_piece": b"0\t1 2",
    }


def main():
    for target, files in seeds():
        directory = CORPUS / target
        shutil.rmtree(directory, ignore_errors=True)
        directory.mkdir(parents=True)
        for name, data in files.items():
            (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
