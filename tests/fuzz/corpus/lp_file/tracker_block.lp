Minimize
objective: 
+ 0 a0 + 0 a1 + 0 a2 + 0 a3 + 2.30259 a4 + 2.30259 a5 + 2.30259 a6 + 2.30259 a7 + 2.30259 a8 + 2.30259 a9 + 2.30259 a10 + 2.30259 a11 + 2.30259 a12 + 2.30259 a13 + 2.30259 a14 + 2.30259 a15 + 2.30259 a16 + 2.30259 a17 + 2.30259 a18 + 2.30259 a19 + 2.30259 a20 + 2.30259 a21 + 2.30259 a22 + 2.30259 a23 + 2.30259 a24 + 2.30259 a25 + 2.30259 a26 + 2.30259 a27 + 2.30259 a28 + 2.30259 a29 + 2.30259 a30 + 2.30259 a31 + 2.30259 a32 + 2.30259 a33 + 2.30259 a34 + 2.30259 a35 + 0 a36 + 0 a37 + 0 a38 + 0 a39 - 2.30259 a40 - 2.30259 a41 - 2.30259 a42 - 2.30259 a43 - 2.30259 a44 - 2.30259 a45 - 2.30259 a46 - 2.30259 a47 - 2.30259 a48 - 2.30259 a49 - 2.30259 a50 - 2.30259 a51 - 2.30259 a52 - 2.30259 a53 - 2.30259 a54 - 2.30259 a55 - 2.30259 a56 - 2.30259 a57 - 2.30259 a58 - 2.30259 a59 + 0.0980899 a60 + 1.30206 a62 + 0.0980899 a65 + 1.30206 a67 + 0.0980899 a68 + 1.30206 a70 + 0.0980899 a73 + 1.30206 a75 + 0.0980899 a76 + 1.30205 a78 + 0.0980899 a81 + 1.30205 a83 + 0.0980899 a84 + 1.30205 a86 + 0.0980899 a89 + 1.30205 a91 + 0.0980687 a92 + 1.30205 a94 + 0.0980687 a97 + 1.30205 a99 + 0.0980687 a100 + 1.30205 a102 + 0.0980687 a105 + 1.30205 a107 + 0.0980899 a108 + 0.0980899 a111 + 0.0980899 a112 + 0.0980899 a115 - 4.52231 a116 - 4.52231 a119 - 4.52231 a120 - 4.52231 a123 - 4.52231 a124 - 4.52231 a127 - 4.52231 a128 - 4.52231 a131 - 4.52231 a132 - 4.52231 a135 - 0.693112 a136 - 1e-07 a139 - 1e-07 a148 - 0.693115 a151 - 0.693112 a152 - 1e-07 a155 - 1e-07 a164 - 0.693115 a167 - 0.693286 a168 - 1e-07 a171 - 1e-07 a180 - 0.693282 a183 - 0.693112 a184 - 1e-07 a187 - 1e-07 a196 - 0.693115 a199 

Subject To 
INCon0: + a0 + a1 + a4 + a5 + a8 + a9 + a12 + a13 + a16 + a17 <= 1
INCon1: + a2 + a3 + a6 + a7 + a10 + a11 + a14 + a15 + a18 + a19 <= 1
OUTCon2: + a20 + a21 + a24 + a25 + a28 + a29 + a32 + a33 + a36 + a37 <= 1
OUTCon3: + a22 + a23 + a26 + a27 + a30 + a31 + a34 + a35 + a38 + a39 <= 1
INplusSminusST4: - a40 + a0 = 0
INplusSminusST5: - a41 + a1 = 0
INplusSminusST6: - a42 + a2 = 0
INplusSminusST7: - a43 + a3 = 0
INplusSminusST8: + a60 - a44 + a4 = 0
INplusSminusST9: + a65 - a45 + a5 = 0
INplusSminusST10: + a68 - a46 + a6 = 0
INplusSminusST11: + a73 - a47 + a7 = 0
INplusSminusST12: + a62 + a76 - a48 + a8 = 0
INplusSminusST13: + a67 + a81 - a49 + a9 = 0
INplusSminusST14: + a70 + a84 - a50 + a10 = 0
INplusSminusST15: + a75 + a89 - a51 + a11 = 0
INplusSminusST16: + a78 + a92 - a52 + a12 = 0
INplusSminusST17: + a83 + a97 - a53 + a13 = 0
INplusSminusST18: + a86 + a100 - a54 + a14 = 0
INplusSminusST19: + a91 + a105 - a55 + a15 = 0
INplusSminusST20: + a94 + a108 - a56 + a16 = 0
INplusSminusST21: + a99 + a111 - a57 + a17 = 0
INplusSminusST22: + a102 + a112 - a58 + a18 = 0
INplusSminusST23: + a107 + a115 - a59 + a19 = 0
OUTplusTminusST24: + a60 + a62 - a40 + a20 = 0
OUTplusTminusST25: + a65 + a67 - a41 + a21 = 0
OUTplusTminusST26: + a68 + a70 - a42 + a22 = 0
OUTplusTminusST27: + a73 + a75 - a43 + a23 = 0
OUTplusTminusST28: + a76 + a78 - a44 + a24 = 0
OUTplusTminusST29: + a81 + a83 - a45 + a25 = 0
OUTplusTminusST30: + a84 + a86 - a46 + a26 = 0
OUTplusTminusST31: + a89 + a91 - a47 + a27 = 0
OUTplusTminusST32: + a92 + a94 - a48 + a28 = 0
OUTplusTminusST33: + a97 + a99 - a49 + a29 = 0
OUTplusTminusST34: + a100 + a102 - a50 + a30 = 0
OUTplusTminusST35: + a105 + a107 - a51 + a31 = 0
OUTplusTminusST36: + a108 - a52 + a32 = 0
OUTplusTminusST37: + a111 - a53 + a33 = 0
OUTplusTminusST38: + a112 - a54 + a34 = 0
OUTplusTminusST39: + a115 - a55 + a35 = 0
OUTplusTminusST40: - a56 + a36 = 0
OUTplusTminusST41: - a57 + a37 = 0
OUTplusTminusST42: - a58 + a38 = 0
OUTplusTminusST43: - a59 + a39 = 0
ObjtoThreeDCon44:  - a40 + a116 <= 0
ObjtoThreeDCon45:  - a42 + a116 <= 0
ObjtoThreeDCon46:  - a116 + a40 + a42 <= 1
ObjtoThreeDCon47:  + a40 + a43 <= 1
ObjtoThreeDCon48:  + a41 + a42 <= 1
ObjtoThreeDCon49:  - a41 + a119 <= 0
ObjtoThreeDCon50:  - a43 + a119 <= 0
ObjtoThreeDCon51:  - a119 + a41 + a43 <= 1
ObjtoThreeDCon52:  - a44 + a120 <= 0
ObjtoThreeDCon53:  - a46 + a120 <= 0
ObjtoThreeDCon54:  - a120 + a44 + a46 <= 1
ObjtoThreeDCon55:  + a44 + a47 <= 1
ObjtoThreeDCon56:  + a45 + a46 <= 1
ObjtoThreeDCon57:  - a45 + a123 <= 0
ObjtoThreeDCon58:  - a47 + a123 <= 0
ObjtoThreeDCon59:  - a123 + a45 + a47 <= 1
ObjtoThreeDCon60:  - a48 + a124 <= 0
ObjtoThreeDCon61:  - a50 + a124 <= 0
ObjtoThreeDCon62:  - a124 + a48 + a50 <= 1
ObjtoThreeDCon63:  + a48 + a51 <= 1
ObjtoThreeDCon64:  + a49 + a50 <= 1
ObjtoThreeDCon65:  - a49 + a127 <= 0
ObjtoThreeDCon66:  - a51 + a127 <= 0
ObjtoThreeDCon67:  - a127 + a49 + a51 <= 1
ObjtoThreeDCon68:  - a52 + a128 <= 0
ObjtoThreeDCon69:  - a54 + a128 <= 0
ObjtoThreeDCon70:  - a128 + a52 + a54 <= 1
ObjtoThreeDCon71:  + a52 + a55 <= 1
ObjtoThreeDCon72:  + a53 + a54 <= 1
ObjtoThreeDCon73:  - a53 + a131 <= 0
ObjtoThreeDCon74:  - a55 + a131 <= 0
ObjtoThreeDCon75:  - a131 + a53 + a55 <= 1
ObjtoThreeDCon76:  - a56 + a132 <= 0
ObjtoThreeDCon77:  - a58 + a132 <= 0
ObjtoThreeDCon78:  - a132 + a56 + a58 <= 1
ObjtoThreeDCon79:  + a56 + a59 <= 1
ObjtoThreeDCon80:  + a57 + a58 <= 1
ObjtoThreeDCon81:  - a57 + a135 <= 0
ObjtoThreeDCon82:  - a59 + a135 <= 0
ObjtoThreeDCon83:  - a135 + a57 + a59 <= 1
TEMP3D84:  - a116 + a136 <= 0
TEMP3D85:  - a120 + a136 <= 0
TEMP3D86:  - a136 + a116 + a120 <= 1
TEMP3D87:  - a116 + a139 <= 0
TEMP3D88:  - a123 + a139 <= 0
TEMP3D89:  - a139 + a116 + a123 <= 1
TEMP3D90:  - a119 + a148 <= 0
TEMP3D91:  - a120 + a148 <= 0
TEMP3D92:  - a148 + a119 + a120 <= 1
TEMP3D93:  - a119 + a151 <= 0
TEMP3D94:  - a123 + a151 <= 0
TEMP3D95:  - a151 + a119 + a123 <= 1
TEMP3D96:  - a120 + a152 <= 0
TEMP3D97:  - a124 + a152 <= 0
TEMP3D98:  - a152 + a120 + a124 <= 1
TEMP3D99:  - a120 + a155 <= 0
TEMP3D100:  - a127 + a155 <= 0
TEMP3D101:  - a155 + a120 + a127 <= 1
TEMP3D102:  - a123 + a164 <= 0
TEMP3D103:  - a124 + a164 <= 0
TEMP3D104:  - a164 + a123 + a124 <= 1
TEMP3D105:  - a123 + a167 <= 0
TEMP3D106:  - a127 + a167 <= 0
TEMP3D107:  - a167 + a123 + a127 <= 1
TEMP3D108:  - a124 + a168 <= 0
TEMP3D109:  - a128 + a168 <= 0
TEMP3D110:  - a168 + a124 + a128 <= 1
TEMP3D111:  - a124 + a171 <= 0
TEMP3D112:  - a131 + a171 <= 0
TEMP3D113:  - a171 + a124 + a131 <= 1
TEMP3D114:  - a127 + a180 <= 0
TEMP3D115:  - a128 + a180 <= 0
TEMP3D116:  - a180 + a127 + a128 <= 1
TEMP3D117:  - a127 + a183 <= 0
TEMP3D118:  - a131 + a183 <= 0
TEMP3D119:  - a183 + a127 + a131 <= 1
TEMP3D120:  - a128 + a184 <= 0
TEMP3D121:  - a132 + a184 <= 0
TEMP3D122:  - a184 + a128 + a132 <= 1
TEMP3D123:  - a128 + a187 <= 0
TEMP3D124:  - a135 + a187 <= 0
TEMP3D125:  - a187 + a128 + a135 <= 1
TEMP3D126:  - a131 + a196 <= 0
TEMP3D127:  - a132 + a196 <= 0
TEMP3D128:  - a196 + a131 + a132 <= 1
TEMP3D129:  - a131 + a199 <= 0
TEMP3D130:  - a135 + a199 <= 0
TEMP3D131:  - a199 + a131 + a135 <= 1

bounds 
0 <= a0 <= 1 
0 <= a1 <= 1 
0 <= a2 <= 1 
0 <= a3 <= 1 
0 <= a4 <= 1 
0 <= a5 <= 1 
0 <= a6 <= 1 
0 <= a7 <= 1 
0 <= a8 <= 1 
0 <= a9 <= 1 
0 <= a10 <= 1 
0 <= a11 <= 1 
0 <= a12 <= 1 
0 <= a13 <= 1 
0 <= a14 <= 1 
0 <= a15 <= 1 
0 <= a16 <= 1 
0 <= a17 <= 1 
0 <= a18 <= 1 
0 <= a19 <= 1 
0 <= a20 <= 1 
0 <= a21 <= 1 
0 <= a22 <= 1 
0 <= a23 <= 1 
0 <= a24 <= 1 
0 <= a25 <= 1 
0 <= a26 <= 1 
0 <= a27 <= 1 
0 <= a28 <= 1 
0 <= a29 <= 1 
0 <= a30 <= 1 
0 <= a31 <= 1 
0 <= a32 <= 1 
0 <= a33 <= 1 
0 <= a34 <= 1 
0 <= a35 <= 1 
0 <= a36 <= 1 
0 <= a37 <= 1 
0 <= a38 <= 1 
0 <= a39 <= 1 
0 <= a40 <= 1 
0 <= a41 <= 1 
0 <= a42 <= 1 
0 <= a43 <= 1 
0 <= a44 <= 1 
0 <= a45 <= 1 
0 <= a46 <= 1 
0 <= a47 <= 1 
0 <= a48 <= 1 
0 <= a49 <= 1 
0 <= a50 <= 1 
0 <= a51 <= 1 
0 <= a52 <= 1 
0 <= a53 <= 1 
0 <= a54 <= 1 
0 <= a55 <= 1 
0 <= a56 <= 1 
0 <= a57 <= 1 
0 <= a58 <= 1 
0 <= a59 <= 1 
0 <= a60 <= 1 
0 <= a62 <= 1 
0 <= a65 <= 1 
0 <= a67 <= 1 
0 <= a68 <= 1 
0 <= a70 <= 1 
0 <= a73 <= 1 
0 <= a75 <= 1 
0 <= a76 <= 1 
0 <= a78 <= 1 
0 <= a81 <= 1 
0 <= a83 <= 1 
0 <= a84 <= 1 
0 <= a86 <= 1 
0 <= a89 <= 1 
0 <= a91 <= 1 
0 <= a92 <= 1 
0 <= a94 <= 1 
0 <= a97 <= 1 
0 <= a99 <= 1 
0 <= a100 <= 1 
0 <= a102 <= 1 
0 <= a105 <= 1 
0 <= a107 <= 1 
0 <= a108 <= 1 
0 <= a111 <= 1 
0 <= a112 <= 1 
0 <= a115 <= 1 
0 <= a116 <= 1 
0 <= a119 <= 1 
0 <= a120 <= 1 
0 <= a123 <= 1 
0 <= a124 <= 1 
0 <= a127 <= 1 
0 <= a128 <= 1 
0 <= a131 <= 1 
0 <= a132 <= 1 
0 <= a135 <= 1 
0 <= a136 <= 1 
0 <= a139 <= 1 
0 <= a148 <= 1 
0 <= a151 <= 1 
0 <= a152 <= 1 
0 <= a155 <= 1 
0 <= a164 <= 1 
0 <= a167 <= 1 
0 <= a168 <= 1 
0 <= a171 <= 1 
0 <= a180 <= 1 
0 <= a183 <= 1 
0 <= a184 <= 1 
0 <= a187 <= 1 
0 <= a196 <= 1 
0 <= a199 <= 1 
end
