%%HP: T(3)A(D)F(.);
@ an é in UTF-8, one in Latin-1: caf�
« → a b « a b + √ » »
