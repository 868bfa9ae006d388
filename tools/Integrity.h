#pragma once
// The payload checked against the checksum table that the build embeds beside it, before the
// installation writes anything: a setup file damaged on its way to the user (a bad copy, a
// flipped bit on a USB stick) must not install a broken application and report success.
#include <windows.h>

// The resource that holds the table: RCDATA number 1, written "#1".
extern const char kChecksumResource[];

// True when the manifest and the resource of every manifest line are, byte for byte, what the
// build embedded: each one's size and CRC-32 match the table. False when the table, the manifest
// or a resource is missing, changed or cut short. Shows nothing.
bool PayloadIntact(HMODULE module);
bool PayloadIntact();
