# String scanning, as scanning.wrn: words picked out of generated lines
# (ASCII letters only), counted by length.
import re


def main():
    line = "".join("word" + str(i) + ", and then some more " for i in range(1, 13))
    word = re.compile("[A-Za-z]+")
    lengths = [0] * 31
    n = 0
    for _ in range(10000):
        for m in word.finditer(line):
            lengths[m.end() - m.start()] += 1
            n += 1
    print(n, "words,", lengths[4], "of four letters")


main()
