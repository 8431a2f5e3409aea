[Version] 2.0
# Hz S RI R 50
[Number of Ports] 2
[Two-Port Data Order] 12_21
[Number of Frequencies] 2
[Number of Noise Frequencies] 1
[Reference] 75
75
[Matrix Format] Upper
[Begin Information]
info
[End Information]
[Network Data]
1000 0.2 0 0.9 0
0.1 0
2000 0 0.5 0 0 0 0
[Noise Data]
1000 1.5 0.6 45 0.3
[End]
