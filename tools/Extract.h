#pragma once
// Payload extraction: every file that the manifest lists is written from its resource into the
// target folder, one gauge step per file. Failures come back as false; nothing is shown.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

class TGauge;

// Writes the payload of the running setup program into target (a folder, normally without a
// trailing "\"); true only when every file of the manifest was written. A file that replaces
// an earlier one is written under a temporary name beside it and moved over it once whole; a new
// one is created under its own name. A failed write leaves the earlier file as it was, or no file.
bool ExtractAllFiles(const std::string& target, TGauge& gauge);
// The same with the payload of module.
bool ExtractAllFiles(HMODULE module, const std::string& target, TGauge& gauge);

// Writes the resource resourceName of module to base + relativePath (base ends in "\"), making
// the missing folders on the way; true when the file was written whole. A file is written in
// pieces of kWritePieceBytes, and between is called after each.
bool ExtractResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                         const std::string& relativePath, const std::function<void()>& between = {});

// The session ends while the files are written, and the program with it: the file being
// written is finished and given its name, and no other is begun. Called while the extraction
// answers the system between two files or two pieces of one.
void StopExtractionAfterThisFile();

// One write of a large file keeps the program from answering the system until it ends (seconds
// for hundreds of MiB on a slow drive); pieces of this size let it answer between them.
const size_t kWritePieceBytes = 8 << 20;
