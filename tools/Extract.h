#pragma once
// Payload extraction: every file that the manifest lists is written from its resource into the
// target folder, one gauge step per file. Failures come back as false; nothing is shown.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

class TGauge;

// Writes the payload of the running setup program into target (an existing folder, normally
// without a trailing "\"); true only when every file of the manifest was written. Whole or not
// at all: a failure puts every earlier file back and removes what was written (see Install.h).
bool ExtractAllFiles(const std::string& target, TGauge& gauge);
// The same with the payload of module.
bool ExtractAllFiles(HMODULE module, const std::string& target, TGauge& gauge);

// Writes the resource resourceName of module to base + relativePath (base ends in "\"), making
// the missing folders on the way; true when the file was written whole. An earlier file under
// the name stays beside it until then, and comes back where the write fails. A file is written in
// pieces of kWritePieceBytes, and between is called after each.
bool ExtractResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                         const std::string& relativePath, const std::function<void()>& between = {});

// One write of a large file keeps the program from answering the system until it ends (seconds
// for hundreds of MiB on a slow drive); pieces of this size let it answer between them.
const size_t kWritePieceBytes = 8 << 20;
