#pragma once
// Payload extraction: every file that the manifest lists is written from its resource into the
// target folder, one gauge step per file. Failures come back as false; nothing is shown.
#include <windows.h>

#include <string>

class TGauge;

// Writes the payload of the running setup program into target (a folder, normally without a
// trailing "\"); true only when every file of the manifest was written.
bool ExtractAllFiles(const std::string& target, TGauge& gauge);
// The same with the payload of module.
bool ExtractAllFiles(HMODULE module, const std::string& target, TGauge& gauge);

// Writes the resource resourceName of module to base + relativePath (base ends in "\"), making
// the missing folders on the way; true when the file was written whole.
bool ExtractResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                         const std::string& relativePath);
