# Fields split off generated records with plain finds, as fields.wrn.
def main():
    lines = []
    for i in range(1, 51):
        lines.append("key" + str(i) + "=" + str(i * 37) + " col" + str(i) + ";")
    keys = total = 0
    for _ in range(4000):
        for line in lines:
            eq = line.find("=")
            k = line[:eq]
            pos = eq + 1
            sp = line.find(" ", pos)
            total += int(line[pos:sp])
            if line.find(";", sp) >= 0:
                keys += len(k)
    print(keys, total)


main()
