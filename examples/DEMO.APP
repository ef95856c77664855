%%HP: T(3)A(R)F(.);
QAX application file: everything before the marker is its head.
/V DEMO 1.0
\<< \-> r h
  \<< \pi r SQ * h * "V" \->TAG
     "\Ga\<=\Gb \169" DROP \>>
\>>
