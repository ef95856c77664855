%%HP: T(3)A(D)F(.);
@ \Gg \Gr \Gw as mnemonics, \145 \151 \154 as codes
\<< \-> \Gr \Gw '\Gr*\Gw^2*\Gg' \>>
