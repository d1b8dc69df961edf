\ Two paths: camera A through s1 (frame 1) and s2 (frame 2), camera B
\ through u1 (frame 1); z is s1 AND u1.
Minimize
 obj: - 3 s1 - 2 s2 - 1 u1 + 0.5 t12 + i1 + 2 i2 + 0.5 o1 + o2 + 1 j1 + 1 p1 - 2 z
Subject To
 ia: i1 + i2 <= 1
 oa: o1 + o2 <= 1
 ib: j1 <= 1
 ob: p1 <= 1
 in1: i1 - s1 = 0
 out1: o1 + t12 - s1 = 0
 in2: i2 + t12 - s2 = 0
 out2: o2 - s2 = 0
 inu: j1 - u1 = 0
 outu: p1 - u1 = 0
 z1: z - s1 <= 0
 z2: z - u1 <= 0
 z3: s1 + u1 - z <= 1
Bounds
 0 <= s1 <= 1
 0 <= s2 <= 1
 0 <= u1 <= 1
 0 <= t12 <= 1
 0 <= i1 <= 1
 0 <= i2 <= 1
 0 <= o1 <= 1
 0 <= o2 <= 1
 0 <= j1 <= 1
 0 <= p1 <= 1
 0 <= z <= 1
End
