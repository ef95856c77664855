%%HP: T(3)A(D)F(.);
\<< \-> q1 q2 r \<< q1 q2 * r SQ / 8.9875E9 * 'F_2n' STO F_2n 'F_total' STO+ F_total q2 / 'E_21' STO \Ga \pi * \v/ 2 \>= IF THEN \<- \=/ END \>> \>> \<< \-> q1 q2 r \<< q1 q2 * r SQ / 8.9875E9 * 'F_2n' STO F_2n 'F_total' STO+ F_total q2 / 'E_21' STO \Ga \pi * \v/ 2 \>= IF THEN \<- \=/ END \>> \>> \<< \-> q1 q2 r \<< q1 q2 * r SQ / 8.9875E9 * 'F_2n' STO F_2n 'F_total' STO+ F_total q2 / 'E_21' STO \Ga \pi * \v/ 2 \>= IF THEN \<- \=/ END \>> \>>
{"F_2n" "E_21"}
{"F_total" "E_21"}
