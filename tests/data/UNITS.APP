%%HP: T(3)A(R)F(.);
QAX head of UNITS, 48SX, revision B: everything above the marker
stays off the paper unless +k is given.
/V UNITS 1.2
@ Temperatures and lengths; every result carries its unit as a tag.
\<< \-> t
  \<< t 1.8 * 32 + "\^oF" \->TAG
      t 273.15 + "K" \->TAG
  \>>
\>>
'C\->F' STO
\<< 1000000 * "\Gmm" \->TAG \>> 'M\->UM' STO
\<< 2.54 * "cm" \->TAG \>> 'IN\->CM' STO
\<< 2.54 / "in" \->TAG \>> 'CM\->IN' STO
{ :Freeze: 0 :Boil: 100 } 'FIXPT' STO
"1 in = 2.54 cm, 1 cm = 1 in \:- 2.54, 1 ft = 12 \.x 1 in" DROP
"UNITS \169 2026; \133 is the sum sign" DROP
