vs.1.1
def c0, 0, 0.5, 1, 2
mov r0, v0
mov r0.w, c0.z
m4x4 oPos, r0, c4
mov a0.x, v7.x
mad oD0, c[a0.x + 20], v5, -c0.yyyx
frc r1.xy, v7
logp r2, r1.x ; comment
expp r3, r2.z // another
lit oT1, r3
mov oT0.xy, v7
