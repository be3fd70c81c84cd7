#pragma once
// The on-request frame dump: when the trigger file exists in the per-user
// runtime folder, the present frame is written there as a PNG. The folder
// is made 0700 and must be ours and not a link; the trigger must be a plain
// file (a link is refused and left alone); the PNG is written to a fresh
// temporary file opened without following links and renamed into place.
#include <filesystem>

#include "platform/result.h"
#include "platform/surface/surface.h"

namespace overlay::engine {

struct FrameDumpPaths {
    std::filesystem::path folder;
    std::filesystem::path trigger;
    std::filesystem::path frame;
    // $XDG_RUNTIME_DIR/feltcast (else the temporary folder's feltcast-<uid>).
    static FrameDumpPaths standard();
};

enum class DumpTrigger { absent, present, refused };

// Makes the folder (0700, ours, not a link) so an operator can place the
// trigger in it.
platform::Result<void, std::string> prepareFrameDumpFolder(const FrameDumpPaths& paths);
// Looks at the trigger without following a link.
DumpTrigger checkDumpTrigger(const FrameDumpPaths& paths);
// Writes the surface's current frame as the PNG file.
platform::Result<void, std::string> writeFrameDump(const FrameDumpPaths& paths,
                                                   const platform::surface::Surface& surface);

}  // namespace overlay::engine
