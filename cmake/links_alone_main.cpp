// The program sf_links_alone() links a library into: it only has to link.
int main() {}
