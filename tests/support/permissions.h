// Permission bits obeyed in tests that run as root, as they are for any other user: for files
// another user owns, or that nobody may read.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {

// Makes the calling thread obey the permission bits of files even when it runs as root, by
// giving up the capabilities that pass over them for good (`access` would still use the
// permitted ones). Capabilities belong to a thread: the process's other threads keep theirs.
inline bool obey_file_permissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

}  // namespace test_support
