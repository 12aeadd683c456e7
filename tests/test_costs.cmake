# Read by ctest after the tests are listed: the tests that take longest in the
# tree where the test command runs them (the long tests in the Release tree, the
# others under the sanitizers), with their seconds in a full parallel run; each
# tree's figures only order that tree's tests. ctest starts the tests in
# decreasing COST; a fresh tree has no timings of its own, so without these the
# longest tests would start last, in name order, and run on alone at the end. A name that no longer exists is passed over; the figures
# only order the start, they limit nothing. A value-parameterized test goes by
# ctest's whole name, its printed value included (none here prints an address).
set(kro_test_costs
  # Under the sanitizers (build/test).
  GeneratedWorldFramesTest.SixtyFramesThroughTheBuiltWorld 123
  # The long tests, in the Release tree (build/release), two at a time on a busy machine.
  FishesSchoolInView.AtTheShowsFrameRateTheSchoolStaysInTheMiddle 130
  "EachFile/MissingDataTest.ReadersTellItOnceAndTheNextRowPlays/BouquetTex3PngMissing  # GetParam() = BouquetTex3PngMissing" 127
  "ClockSteps/MusicHeadless.TheShowsMusicPlaysThroughTheWavOutput/17ms  # GetParam() = 17" 125
  ProgramTest.WithoutDataEachRowTellsOfItsFilesAndTheShowEnds 100
  ShowWithoutSomeFiles.TellsEachInSequenceOrderAndPlaysOn 56
  KroScenesTest.EachSceneEndsByTimeSpaceEscapeAndQuitWithTheWorldEmptied 54
  PaonSceneTest.KeysActOncePerDrawnFrameWhateverTheFrameTime 53
  ToreSceneTest.KeysActOncePerFrameWhateverTheFrameTime 53
  PhysicsScenesData.BolBallsStayInTheTroughForSixteenSeconds 41
  "Settings/ClosedRoom.TheParticleSceneBallsStayAboveTheFloor/script  # GetParam() = script" 40
  "Settings/ClosedRoom.TheParticleSceneBallsStayAboveTheFloor/scene  # GetParam() = scene" 14
  LionneSceneTest.TheCameraDriftsBackUpToTwenty 37
  MosaicSceneTest.ExitsByTimeEscapeAndQuitButNotSpace 36
  MosaicDataTest.UnusableDataSkipsThePartsThatNeedIt 34
  PageSceneTest.ExitsByTimeSpaceEscapeAndQuit 30
  PageSceneTest.PageKeysMoveTheEyeWithinDistanceFive 28
  MosaicSceneTest.RunTwiceLeavesOnlyWhatTheNextPartReplaces 27
  MosaicSceneTest.EachPartMakesItsTexturesAndDrawsTheMosaic 24
  app.xvfb_check 23
  "EachFile/MissingDataTest.ReadersTellItOnceAndTheNextRowPlays/CodePngOf512x384  # GetParam() = CodePngOf512x384" 22
  "EachFile/MissingDataTest.ReadersTellItOnceAndTheNextRowPlays/GalaxyPngMissing  # GetParam() = GalaxyPngMissing" 21
  MosaicSceneTest.AZeroSettlingTimeShowsTheSettledMosaic 21
  ToreSceneTest.WithoutItsGalaxyTheSceneRunsToSecond221WithTheFadeClosing 20
)
while(kro_test_costs)
  list(POP_FRONT kro_test_costs test seconds)
  set_tests_properties("${test}" PROPERTIES COST ${seconds})
endwhile()

# The sixty frames through a world built as the show builds one run for minutes
# under the sanitizers on two busy cores; the folder's 300 s are too few there.
set_tests_properties(GeneratedWorldFramesTest.SixtyFramesThroughTheBuiltWorld PROPERTIES TIMEOUT 1200)
