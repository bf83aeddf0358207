# Writes the manual page yanxiactl(1), gzip-compressed, from the list of
# commands that "yanxiactl --help" prints.
#   cmake -DCTL=path/to/yanxiactl -DOUT=yanxiactl.1.gz -DVERSION=0.1 -DDATE=yyyy-mm-dd -P make_manpage.cmake
execute_process(COMMAND ${CTL} --help OUTPUT_VARIABLE _help RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${CTL} --help failed (${_rc})")
endif()

# Each command's example, from "yanxiactl --json help": a list of objects
# with name, usage, example and the right the command needs.
execute_process(COMMAND ${CTL} --json help OUTPUT_VARIABLE _json RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${CTL} --json help failed (${_rc})")
endif()
string(JSON _count LENGTH "${_json}")
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON _n GET "${_json}" ${_i} name)
  string(JSON _e GET "${_json}" ${_i} example)
  string(REPLACE " " "_" _key "${_n}")
  set(_example_${_key} "${_e}")
endforeach()

# roff: backslashes and hyphens escaped.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One entry per command: its name in bold, the placeholders (upper-case
# words) in italics.
set(_commands "")
# Square brackets would stop CMake's lists from splitting; they travel as
# @LB@ and @RB@ until each word is taken.
string(REPLACE "[" "@LB@" _help "${_help}")
string(REPLACE "]" "@RB@" _help "${_help}")
string(REPLACE "\n" ";" _lines "${_help}")
foreach(_line IN LISTS _lines)
  if(NOT _line MATCHES "^  [a-z]")
    continue()
  endif()
  string(STRIP "${_line}" _line)
  string(REGEX MATCH "^[a-z][a-z-]*( [a-z][a-z-]*)*" _name "${_line}")
  string(LENGTH "${_name}" _n)
  string(SUBSTRING "${_line}" ${_n} -1 _rest)
  string(REPLACE " " "_" _key "${_name}")
  roff(_name "${_name}")
  set(_args "")
  string(REPLACE " " ";" _words "${_rest}")
  foreach(_w IN LISTS _words)
    if(_w STREQUAL "")
      continue()
    endif()
    string(REPLACE "@LB@" "[" _w "${_w}")
    string(REPLACE "@RB@" "]" _w "${_w}")
    roff(_r "${_w}")
    if(NOT _w MATCHES "[a-z]")
      string(REGEX REPLACE "([A-Z][A-Z0-9_]*)" "\\\\fI\\1\\\\fR" _r "${_r}")
    endif()
    string(APPEND _args " ${_r}")
  endforeach()
  string(APPEND _commands ".PP\n\\fB${_name}\\fR${_args}\n")
  if(DEFINED _example_${_key})
    roff(_ex "${_example_${_key}}")
    string(APPEND _commands ".br\nExample: \\fByanxiactl ${_ex}\\fR\n")
  endif()
endforeach()
if(_commands STREQUAL "")
  message(FATAL_ERROR "${CTL} --help lists no commands")
endif()

file(WRITE ${OUT}.tmp ".\\\" Made from \"yanxiactl --help\" when yanxiactl is built.
.TH YANXIACTL 1 \"${DATE}\" \"yanxia ${VERSION}\" \"User Commands\"
.SH NAME
yanxiactl \\- the command line of the letting register yanxia
.SH SYNOPSIS
.B yanxiactl
[\\fB\\-\\-home\\fR \\fIDIR\\fR]
[\\fB\\-\\-today\\fR \\fIYYYY\\-MM\\-DD\\fR]
[\\fB\\-\\-operator\\fR \\fICODE\\fR [\\fB\\-\\-password\\fR \\fIPW\\fR|\\fB\\-\\fR]]
[\\fB\\-\\-json\\fR]
\\fICOMMAND\\fR ...
.br
.B yanxiactl \\-\\-version
|
.B \\-\\-help
.br
.B yanxiactl help
[\\fICOMMAND\\fR]
|
\\fICOMMAND\\fR \\fB\\-\\-help\\fR
.SH DESCRIPTION
.B yanxiactl
runs every business operation of the desktop program
.BR yanxia (1)
without a display: houses, tenants, check-in and check-out, meter readings,
bills and payments, the home page's lists, the money ledger, data checks and
backups. It changes the data through the same services as the desktop
program, on the same installation.
.PP
Messages and data are Chinese. Dates are written \\fIyyyy\\-mm\\-dd\\fR.
.SH OPTIONS
Global options come before the command.
.TP
\\fB\\-\\-home\\fR \\fIDIR\\fR
The home folder of the installation (database, settings, backups, photos,
print templates). Default: \\fB$YANXIA_HOME\\fR, else
\\fB$XDG_DATA_HOME/yanxia\\fR, normally \\fI~/.local/share/yanxia\\fR.
.TP
\\fB\\-\\-today\\fR \\fIYYYY\\-MM\\-DD\\fR
The date the program takes for today, for repeatable runs. Default:
\\fB$YANXIA_TODAY\\fR, else the real date.
.TP
\\fB\\-\\-operator\\fR \\fICODE\\fR [\\fB\\-\\-password\\fR \\fIPW\\fR]
The operator who runs the command (default \\fB$YANXIA_OPERATOR\\fR, else
\\fBsystem\\fR). A password given as \\fB\\-\\fR is read as one line from
standard input (without echo on a terminal); without \\fB\\-\\-password\\fR it is
taken from \\fB$YANXIA_PASSWORD\\fR. Either way it does not show in the
process list, as a password on the command line does.
.TP
.B \\-\\-json
Print one JSON document on standard output, with the stored column names.
.TP
.B \\-\\-version
Print the version and the source revision, then exit.
.TP
.B \\-\\-help
Print the list of commands, then exit.
.SH COMMANDS
\\fBhelp\\fR \\fICOMMAND\\fR (or \\fICOMMAND\\fR \\fB\\-\\-help\\fR) prints one command's usage, an
example and the operator right it needs; \\fBhelp\\fR with the first word of a family (\\fBhelp house\\fR)
prints those of every command of the family.
${_commands}.PP
Every list command takes \\fB\\-\\-out\\fR \\fIFILE\\fR where it says so and writes
a spreadsheet (\\fI.xlsx\\fR) or \\fI.csv\\fR file by the extension.
.SH EXIT STATUS
.TP
.B 0
The command was carried out.
.TP
.B 1
The operation was refused; the message is on standard error and nothing was changed.
.TP
.B 2
A usage error: an unknown command or option, or a missing or malformed value.
.SH ENVIRONMENT
.TP
.B YANXIA_HOME
The home folder when \\fB\\-\\-home\\fR is not given.
.TP
.B XDG_DATA_HOME
Its parent folder otherwise (default \\fI~/.local/share\\fR).
.TP
.B YANXIA_TODAY
Today's date when \\fB\\-\\-today\\fR is not given.
.TP
.B YANXIA_NEW_PASSWORD
The new password of \\fBoperator password\\fR when \\fB\\-\\-new\\-password\\fR is not given;
without either it is read from standard input.
.TP
.B YANXIA_OPERATOR\\fR, \\fBYANXIA_PASSWORD
The operator and his password when \\fB\\-\\-operator\\fR or \\fB\\-\\-password\\fR is not given.
.SH FILES
.TP
.I fw.db
All business data (SQLite), in the home folder.
.TP
.I login.ini
Settings of the installation; \\fB[login1] ip\\fR names a PostgreSQL server
(\\fIpostgresql://user:password@host:port/dbname\\fR) instead of \\fIfw.db\\fR.
.TP
.I log/
Statements that failed, one file a day.
.SH SEE ALSO
.BR yanxia (1)
")
execute_process(COMMAND gzip -9nc ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE _rc)
file(REMOVE ${OUT}.tmp)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed")
endif()
