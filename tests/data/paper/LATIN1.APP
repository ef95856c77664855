@ Ramón Díaz, Lidström: Kräfte in µN, 20 °C, ½ × ©
\<< \-> q1 q2 r 'q1*q2/(4*\pi*\Ge0*r^2)' \>>
