"""What the monitor's outside checks share: the shop served with a looping process."""
import os
import shutil
import subprocess


def build_looping_shop(folder, shop, qzapp):
	"""The shop built in folder with a server start-up that runs "Looper", a process that waits
	until it is killed; the path of its structure."""
	source = os.path.join(folder, "shop")
	shutil.copytree(shop, source)
	with open(os.path.join(source, "methods", "Looper.qzm"), "w") as handle:
		handle.write("// Waits until it is killed\nWhile (1=1)\n\tprocess_delay(process_current;30)\nEnd while\n")
	with open(os.path.join(source, "database", "onServerStartup.qzm"), "w") as handle:
		handle.write('$p:=process_start("Looper";0;"Looper")\n')
	subprocess.run([qzapp, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	return os.path.join(folder, "Shop.qzbase", "Shop.QzB")
