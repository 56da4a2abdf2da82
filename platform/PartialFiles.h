#pragma once
// Files in the making that must not outlive a process stopped by a signal. The writer
// registers its temporary file while it writes; a signal handler that ends the process at
// once removes whatever is registered. Registration copies the path into fixed storage, so
// that the handler needs neither locks nor memory.

#include <string>

namespace folianth {

// Returns false when no slot is free or the path is too long (the file is then left to
// the writer's own clean-up, as before).
bool RegisterPartialFile(const std::string& path) noexcept;
void UnregisterPartialFile(const std::string& path) noexcept;
// Async-signal-safe: unlinks every registered file.
void RemovePartialFiles() noexcept;

} // namespace folianth
