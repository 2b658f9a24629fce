# Writes the notices text from its template with the SHA-256 digest of the platform installer
# that the setup program carries. ASCII with LF line ends and no byte-order mark.
#   cmake -DINSTALLER=file -DLICENCE=text -DTEMPLATE=file -DOUTPUT=file -P write_notices.cmake
file(SHA256 ${INSTALLER} INSTALLER_SHA256)
file(READ ${TEMPLATE} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
if(NOT text MATCHES "^[\t\n -~]*$")
  message(FATAL_ERROR "The notices text must be plain ASCII: ${TEMPLATE}, ${LICENCE}")
endif()
file(WRITE ${OUTPUT} "${text}")
