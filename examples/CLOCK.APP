%%HP: T(3)A(R)F(.);
QAX application file: everything before the marker is its head.
/V CLOCK 1.0
@ CLOCK: the time in the top line of the display, every second,
@ until a key is pressed; then the time stays on the stack,
@ tagged "Time".  Flags are saved and put back.
\<<
  RCLF \-> flags
  \<<
    -40 SF CLLCD
    DO
      TIME HMS\-> 3600 * IP \-> s
      \<< s 3600 / IP
          s 60 / IP 60 MOD
          s 60 MOD
          \-> h m c
          \<< h \->STR ":" +
              m 10 < "0" "" IFTE + m \->STR + ":" +
              c 10 < "0" "" IFTE + c \->STR +
              1 DISP
          \>>
      \>>
      .5 WAIT
    UNTIL KEY END DROP
    TIME "Time" \->TAG
    flags STOF
  \>>
\>>
