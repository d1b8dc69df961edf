Maximize
 o: - 2.5e+1 x + y - .5 z
Subject To
c1: x + 3 y >= -4
c2: - x - z <= 1E-3
c3:
 x
 + y = 0.25
Bounds
0 <= x <= 1
-2 <= y <= 3
 z free
End
