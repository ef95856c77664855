%%HP: T(3)A(R)F(.);
@ QUAD: the roots of a*x^2 + b*x + c.
@ Takes a b c, returns the roots tagged x1 and x2;
@ a negative discriminant gives complex roots.
\<< \-> a b c
  \<<
    IF a 0 == THEN "a \=/ 0 needed" DOERR END
    b SQ 4 a * c * - \-> \GD
    \<<
      IF \GD 0 \>= THEN \GD \v/
      ELSE \GD NEG \v/ (0,1) *
      END \-> r
      \<< b NEG r + 2 a * / "x1" \->TAG
          b NEG r - 2 a * / "x2" \->TAG
      \>>
    \>>
  \>>
\>>
