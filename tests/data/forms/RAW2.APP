%%HP: T(2)A(D)F(.);
« \-> r
  « \pi r SQ * 90 °»
»
