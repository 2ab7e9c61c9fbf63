# The passage of -c that depends on the build: a build without PROJ (the
# Windows build) has no coordinate systems, and says so.
if(WITH_PROJ)
  set(CRS_AVAILABILITY [=[
The systems come from the PROJ library and its data (Debian's
.B libproj25
and
.BR proj\-data ).]=])
else()
  set(CRS_AVAILABILITY [=[
This build has no PROJ library: naming any system is a usage error that
says so.]=])
endif()
