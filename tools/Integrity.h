#pragma once
// The payload checked against the checksum table that the build embeds beside it, before the
// installation writes anything: a setup file damaged on its way to the user (a bad copy, a
// flipped bit on a USB stick) must not install a broken application and report success.
#include <windows.h>

#include <cstddef>
#include <functional>

// The resource that holds the table: RCDATA number 1, written "#1".
extern const char kChecksumResource[];

// True when the manifest and the resource of every manifest line are, byte for byte, what the
// build embedded: each one's size and CRC-32 match the table. False when the table, the manifest
// or a resource is missing, changed, cut short, or lies (by a damaged size or place) outside the
// module's image. Shows nothing. between is called after each piece of at most
// kCheckPieceBytes that the check has read, so a caller on the GUI thread can answer the system
// while a large payload is read.
bool PayloadIntact(HMODULE module, const std::function<void()>& between = {});
bool PayloadIntact(const std::function<void()>& between = {});

// A table whose size, count, magic and own CRC-32 agree; nothing beyond size bytes at data is read.
bool ChecksumTableHoldsTogether(const char* data, size_t size);

// From 1 MiB on the checksum folds four streams at once: pieces of 4 MiB keep that, and are
// short enough that the caller is called many times a second.
const size_t kCheckPieceBytes = 4 << 20;
