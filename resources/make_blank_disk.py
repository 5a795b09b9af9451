#!/usr/bin/env python3
"""Writes orvane_blank_disk.bin.gz: a formatted, empty W-30 720K sound disk.

Run it from anywhere; it writes the resource beside itself. Every byte of the
image comes from the tables below (all offsets hexadecimal, from the start of
the image; multi-byte record numbers are big-endian, FAT numbers little-endian).
"""

import gzip
import pathlib

IMAGE_SIZE = 0xB4000  # 80 cylinders x 2 heads x 9 sectors x 512 bytes

# Boot and label sector
MACHINE_TYPE = 0x04
LABEL_LINES = (0x10, 0x20, 0x40, 0x60)  # space-filled, each closed by 0xFE
LABEL_LINE_ENDS = (0x20, 0x40, 0x60, 0x80)
DISK_LABEL = b"W-30 Sound & Song Data Disk"

# FAT12 area: two copies, then the root directory. Cluster c starts at
# 0x1C00 + (c - 2) x 1024; clusters 49 to 714 hold the sound data (0xD800 on).
FAT_COPIES = (0x200, 0x800)
FAT_SIZE = 0x600
MEDIA_BYTE = 0xF9
END_OF_CHAIN = 0xFFF
FIRST_SOUND_CLUSTER = 49
LAST_CLUSTER = 714
ROOT_DIRECTORY = 0xE00
DIR_ENTRY_SIZE = 32
DIR_ATTRIBUTE = 11
DIR_FIRST_CLUSTER = 26
DIR_FILE_SIZE = 28

# Sound data
ROM_TONES = 0xD800
ROM_TONE_DIRECTORY = 0xF800
PATCHES = 0xFC00
SYSTEM_BLOCK = 0x10C00
TONES = 0x10E00
TONE_DIRECTORY = 0x11E00
PATCH_SIZE = 256
TONE_SIZE = 128
DIRECTORY_ENTRY = 16  # a directory entry copies bytes 0x00-0x0F of its record

SAMPLES_PER_BLOCK = 12288


def blank_patch():
    record = bytearray(PATCH_SIZE)
    record[0x00:0x0C] = b" " * 12  # name reads empty
    record[0x0C] = 2  # bend range, semitones
    record[0x10] = 64  # velocity-switch threshold
    return record  # both keymaps all zero: every key maps to tone 0


def blank_tone(tone_number):
    """Wave bank 2 and block count 0 make the record an invalid, free slot."""
    record = bytearray(TONE_SIZE)
    record[0x00:0x08] = b" " * 8
    values = {
        0x09: tone_number, 0x0A: 1, 0x0C: 72, 0x0D: 2, 0x19: 2,
        0x1C: 88, 0x1D: 1, 0x26: 127, 0x2D: 2, 0x30: 2,
        0x31: 1, 0x32: 1, 0x33: 1, 0x34: 2,
        0x35: 127, 0x36: 127, 0x37: 127, 0x38: 127,
        0x3A: 127, 0x3C: 127, 0x3E: 127, 0x40: 127, 0x42: 127, 0x44: 127,
        0x47: 127, 0x55: 4, 0x59: 2, 0x69: 1, 0x6A: 2, 0x6B: 1, 0x6C: 2,
        0x6D: 127, 0x6E: 127, 0x6F: 127, 0x70: 127,
        0x72: 127, 0x74: 127, 0x76: 127, 0x78: 127, 0x7A: 127, 0x7C: 127,
        0x7D: 1,
    }
    for offset, value in values.items():
        record[offset] = value
    return record


# ROM tones 32 to 95 as the tone screens show them. Each record is the blank
# tone record with these changes:
#   0x00-0x07 the name, space-padded;
#   0x09 its own tone number, 0x0A 0 (a ROM wave is never a sub tone);
#   0x0B 0 (30 kHz); 0x0C the root key of the class below;
#   0x0D bank 2 for the drum set (tones 32-63), bank 3 for the instruments and
#        effects (tones 64-95): the two halves of the wave ROM, never a RAM bank;
#   0x0E first block 0, 0x0F block count 22 (the ROM span);
#   0x10-0x18 start 0, end at the last sample of the 22 blocks, loop point
#        at the end for one-shots and at the start of the last block for loops;
#   0x19 the loop mode of the class below.
# Classes: (root key, loop mode); loop modes 0 forward, 2 one-shot.
DRUM = (60, 2)
BASS = (36, 0)
KEYS = (60, 0)
ROM_TONE_TABLE = [
    ("LMK 1", DRUM), ("Room K1", DRUM), ("E.kik 1", DRUM), ("jazkrack", DRUM),
    ("Mach sn1", DRUM), ("Mach sn2", DRUM), ("snaroom1", DRUM), ("snap sn1", DRUM),
    ("Verb Sn1", DRUM), ("sidestik", DRUM), ("505 rim", DRUM), ("RoomTom2", DRUM),
    ("RoomTom1", DRUM), ("DryTom 2", DRUM), ("DryTom 1", DRUM), ("hihat-OP", DRUM),
    ("hihat-CL", DRUM), ("crash 1", DRUM), ("ride1", DRUM), ("conga-HI", DRUM),
    ("conga-LO", DRUM), ("congaMUT", DRUM), ("cabasa1", DRUM), ("clave 1", DRUM),
    ("cowbell1", DRUM), ("agogo-HI", DRUM), ("agogo-LO", DRUM), ("tamb 1", DRUM),
    ("clap 808", DRUM), ("808cb1", DRUM), ("808hh1", DRUM), ("808sd1", DRUM),
    ("Slap 3A", BASS), ("Slap 3B", BASS), ("Pop 1", BASS), ("Thumb B1", BASS),
    ("Slap B1", BASS), ("P.Bass 1", BASS), ("P.Bass 2", BASS), ("fretles1", BASS),
    ("fretles2", BASS), ("fretles3", BASS), ("MIDIbs 1", BASS), ("Mini Bs1", BASS),
    ("SuperBs1", BASS), ("EPiano 1", KEYS), ("EPiano 2", KEYS), ("steamPAD", KEYS),
    ("jx10-1", KEYS), ("saw 1", KEYS), ("saw 2", KEYS), ("square 1", KEYS),
    ("square 2", KEYS), ("Agojo  1", DRUM), ("RevrsTom", DRUM), ("snRevrs1", DRUM),
    ("gongola", DRUM), ("tamb 2", DRUM), ("Fat k1", DRUM), ("RoomTom3", DRUM),
    ("DynaTom1", DRUM), ("Picolo S", DRUM), ("Grungo 1", KEYS), ("EP Pad 1", KEYS),
]
ROM_BLOCK_COUNT = 22
ROM_DRUM_BANK = 2
ROM_INSTRUMENT_BANK = 3


def rom_tone(index):
    name, (root_key, loop_mode) = ROM_TONE_TABLE[index]
    record = blank_tone(32 + index)
    record[0x00:0x08] = name.encode("ascii").ljust(8)
    record[0x0A] = 0
    record[0x0B] = 0
    record[0x0C] = root_key
    record[0x0D] = ROM_DRUM_BANK if index < 32 else ROM_INSTRUMENT_BANK
    record[0x0E] = 0
    record[0x0F] = ROM_BLOCK_COUNT
    end = ROM_BLOCK_COUNT * SAMPLES_PER_BLOCK - 1
    loop = end if loop_mode == 2 else (ROM_BLOCK_COUNT - 1) * SAMPLES_PER_BLOCK
    record[0x10:0x13] = (0).to_bytes(3, "big")
    record[0x13:0x16] = end.to_bytes(3, "big")
    record[0x16:0x19] = loop.to_bytes(3, "big")
    record[0x19] = loop_mode
    return record


def system_block():
    block = bytearray(0x200)
    block[0x10] = 2
    block[0x11:0x19] = bytes(range(8))  # Part Set channels
    block[0x19:0x21] = bytes([4, 1, 2, 3, 4, 5, 6, 7])  # Part Set patches
    block[0x21:0x29] = bytes([3, 1, 2, 3, 4, 5, 6, 7])
    block[0x2B:0x33] = bytes([127] * 8)  # Part Set levels
    block[0x33:0x6F] = b" " * 60  # memo
    block[0x70] = 1
    block[0x109:0x10D] = bytes([1] * 4)
    for run in (0x111, 0x119, 0x121):
        block[run:run + 7] = bytes(range(1, 8))
    block[0x128:0x148] = bytes([1] * 32)
    block[0x164:0x183] = bytes(range(1, 32))
    return block


def fat12():
    entries = [0] * (LAST_CLUSTER + 1)
    entries[0] = 0xF00 | MEDIA_BYTE
    entries[1] = END_OF_CHAIN
    entries[2] = 3  # "SONG    DIR": clusters 2 and 3
    entries[3] = END_OF_CHAIN
    for cluster in range(FIRST_SOUND_CLUSTER, LAST_CLUSTER + 1):
        entries[cluster] = END_OF_CHAIN
    fat = bytearray(FAT_SIZE)
    for pair in range(0, len(entries), 2):
        low = entries[pair]
        high = entries[pair + 1] if pair + 1 < len(entries) else 0
        at = pair * 3 // 2
        fat[at] = low & 0xFF
        fat[at + 1] = (low >> 8) | ((high & 0x0F) << 4)
        fat[at + 2] = high >> 4
    return fat


def directory_entry(name, attribute, first_cluster=0, size=0):
    entry = bytearray(DIR_ENTRY_SIZE)
    entry[0:11] = name
    entry[DIR_ATTRIBUTE] = attribute
    entry[DIR_FIRST_CLUSTER:DIR_FIRST_CLUSTER + 2] = first_cluster.to_bytes(2, "little")
    entry[DIR_FILE_SIZE:DIR_FILE_SIZE + 4] = size.to_bytes(4, "little")
    return entry


def blank_image():
    image = bytearray(IMAGE_SIZE)

    image[MACHINE_TYPE:MACHINE_TYPE + 8] = b"W-30    "
    image[0x0C:0x10] = bytes([0x06, 0x00, 0x00, 0x01])
    for start, end in zip(LABEL_LINES, LABEL_LINE_ENDS):
        image[start:end - 1] = b" " * (end - 1 - start)
        image[end - 1] = 0xFE
    image[0x20:0x20 + len(DISK_LABEL)] = DISK_LABEL

    for copy in FAT_COPIES:
        image[copy:copy + FAT_SIZE] = fat12()
    image[ROOT_DIRECTORY:ROOT_DIRECTORY + DIR_ENTRY_SIZE] = directory_entry(b" " * 11, 0x08)
    image[ROOT_DIRECTORY + DIR_ENTRY_SIZE:ROOT_DIRECTORY + 2 * DIR_ENTRY_SIZE] = \
        directory_entry(b"SONG    DIR", 0x20, first_cluster=2, size=2048)

    for index in range(64):
        record = rom_tone(index)
        at = ROM_TONES + index * TONE_SIZE
        image[at:at + TONE_SIZE] = record
        entry = ROM_TONE_DIRECTORY + index * DIRECTORY_ENTRY
        image[entry:entry + DIRECTORY_ENTRY] = record[:DIRECTORY_ENTRY]

    for patch in range(16):
        at = PATCHES + patch * PATCH_SIZE
        image[at:at + PATCH_SIZE] = blank_patch()

    image[SYSTEM_BLOCK:SYSTEM_BLOCK + 0x200] = system_block()

    for tone in range(32):
        record = blank_tone(tone)
        at = TONES + tone * TONE_SIZE
        image[at:at + TONE_SIZE] = record
        entry = TONE_DIRECTORY + tone * DIRECTORY_ENTRY
        image[entry:entry + DIRECTORY_ENTRY] = record[:DIRECTORY_ENTRY]

    # Both wave banks (0x12000 to the end) stay zero: silence.
    assert len(image) == IMAGE_SIZE
    return bytes(image)


if __name__ == "__main__":
    target = pathlib.Path(__file__).with_name("orvane_blank_disk.bin.gz")
    target.write_bytes(gzip.compress(blank_image(), compresslevel=9, mtime=0))
