# A table word count, as wordcount.wrn, then the table sorted into pairs.
def main():
    counts = {}
    for i in range(1, 500001):
        k = "w" + str(i * 7 % 1000)
        counts[k] = counts.get(k, 0) + 1
    total = 0
    for p in sorted(counts.items()):
        total += p[1]
    print(len(counts), total)


main()
