%%HP: T(3)A(D)F(.);
@ hypotenuse, typed in a Unix editor
\<< \-> a b
  \<< a SQ b SQ + \v/ \>>
\>>
