# The releases, newest first; the newest is the project's version (CMakeLists.txt). The package's
# changelog and the metainfo's release list are made from here (cmake/releases.cmake): a new
# version gets its entry here, with a line for each change a user notices.
velloran_release(0.1.0 2026-12-16
  "First release: a visual library of pictures, links, videos, notes and files, with the launcher, the shelf and the Drop Rail on X11 desktops.")
